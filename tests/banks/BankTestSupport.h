#pragma once

#include "banks/BankLibrary.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using Bytes = std::vector<juce::uint8>;

// A fresh folder of its own for each test, removed with everything in it.
struct TempFolder
{
    TempFolder()  { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& relativePath) const
    {
        auto f = folder.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        return f;
    }

    juce::File folder = makeUniqueTempFolder ("velmora-banks-test");
};

inline void writeBytes (const juce::File& file, const Bytes& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

inline Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    auto* data = static_cast<const juce::uint8*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// Bytes unlike the default bank anywhere, so that every replaced byte shows.
inline Bytes patternBytes (size_t count)
{
    Bytes bytes (count);

    for (size_t i = 0; i < count; ++i)
        bytes[i] = (juce::uint8) (0x80 + (i * 7 + i / 251) % 0x7F);

    return bytes;
}

inline Bytes bankBytes (const VelmoraBank& bank)
{
    auto* data = reinterpret_cast<const juce::uint8*> (&bank);
    return Bytes (data, data + sizeof (bank));
}

// Writes beyond this many bytes fail with EFBIG while it lives: a disk that
// fills up part way, which holds for root as well.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t maxBytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = maxBytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define VELMORA_SANITIZED 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define VELMORA_SANITIZED 1
 #endif
#endif

// Allocations of more than this many bytes beyond what the process holds fail
// while it lives. Sanitizers reserve address space of their own, so under them
// it limits nothing.
class AddressSpaceHeadroom
{
public:
    explicit AddressSpaceHeadroom (rlim_t extraBytes)
    {
       #if ! defined (VELMORA_SANITIZED)
        getrlimit (RLIMIT_AS, &saved);
        const auto statm = juce::File ("/proc/self/statm").loadFileAsString();
        const auto pageSize = (rlim_t) sysconf (_SC_PAGESIZE);
        rlimit limited = saved;
        limited.rlim_cur = (rlim_t) statm.getLargeIntValue() * pageSize + extraBytes;
        active = setrlimit (RLIMIT_AS, &limited) == 0;
       #else
        juce::ignoreUnused (extraBytes);
       #endif
    }

    ~AddressSpaceHeadroom()
    {
        if (active)
            setrlimit (RLIMIT_AS, &saved);
    }

private:
    rlimit saved {};
    bool active = false;
};
