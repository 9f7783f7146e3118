#include "crash/SaveImages.h"
#include "support/BoundedProcess.h"
#include "support/FileSystemEntries.h"
#include "support/SettingsFileBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
    // Starts a process that waits until the start pipe is closed, writes the
    // settings record, and ends. Gives its id, or -1. It leads a process group
    // of its own, which is killed if it does not end in time.
    pid_t startWriter (const BankLibrary& library, int which, const int startPipe[2])
    {
        const auto writer = fork();

        if (writer == 0)
        {
            setpgid (0, 0);
            close (startPipe[1]);
            char none;
            while (read (startPipe[0], &none, 1) < 0 && errno == EINTR) {}
            library.WriteSettings (SaveImages::record (which));
            _exit (0);
        }

        // Here too, so that the group is there before any wait for it.
        if (writer > 0)
            setpgid (writer, writer);

        return writer;
    }

    bool endedWell (pid_t writer)
    {
        return writer > 0 && BoundedProcess::waitForGroupLeader (writer, std::chrono::seconds (30)) == 0;
    }
}

// A settings file with a second name is written in place, in steps. Two
// programs that write it at once, each its own record of its own length, must
// not interleave those steps: after every round it holds one record, whole.
TEST (TwoWriters, OfOneLinkedSettingsFileLeaveOneWholeRecordEveryRound)
{
    constexpr int rounds = 1000;
    const Bytes records[] = { SettingsFileBytes::of (SaveImages::record (0)), SettingsFileBytes::of (SaveImages::record (1)) };
    ASSERT_NE (records[0].size(), records[1].size());

    const TempFolder temp;
    const BankLibrary library (temp.folder);
    const auto settings = library.getSettingsFile();
    library.WriteSettings (SaveImages::record (0));
    ASSERT_TRUE (FileSystemEntries::makeHardLink (settings, temp.file ("second name")));

    int mixedRounds = 0;

    for (int round = 0; round < rounds; ++round)
    {
        int startPipe[2];
        ASSERT_EQ (pipe (startPipe), 0);
        const pid_t writers[] = { startWriter (library, round % 2, startPipe), startWriter (library, 1 - round % 2, startPipe) };
        close (startPipe[0]);
        close (startPipe[1]); // both start now
        const bool firstEndedWell = endedWell (writers[0]);
        ASSERT_TRUE (endedWell (writers[1]) && firstEndedWell) << "round " << round;

        const auto bytes = readBytes (settings);

        if (bytes != records[0] && bytes != records[1])
            ++mixedRounds;
    }

    EXPECT_EQ (mixedRounds, 0) << "rounds of " << rounds << " after which the file held neither record";
    EXPECT_EQ (readBytes (temp.file ("second name")), readBytes (settings));
}
