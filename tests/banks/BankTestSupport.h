#pragma once

#include "banks/BankLibrary.h"
#include "support/AddressSpaceHeadroom.h"
#include "support/TempFolder.h"
#include "support/TestBytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// The two files that the program saves.
enum class SavedFile { bank, settings };

inline void PrintTo (SavedFile file, std::ostream* out)
{
    *out << (file == SavedFile::bank ? "bank" : "settings");
}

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
