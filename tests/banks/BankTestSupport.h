#pragma once

#include "banks/BankLibrary.h"
#include "support/TempFolder.h"
#include "support/TestBytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// Written straight into the file: JUCE's replaceWithData goes through a
// temporary file whose longer name a name near the system's limit leaves no room for.
inline void writeBytes (const juce::File& file, const Bytes& bytes)
{
    file.getParentDirectory().createDirectory();
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    out.close();
    ASSERT_TRUE (out.good()) << file.getFullPathName();
}

// A file-size limit (RLIMIT_FSIZE) of this many bytes while it lives, which
// holds for root as well. A write past it fails with EFBIG rather than ending
// the process.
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
