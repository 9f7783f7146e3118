#include "support/BoundedProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <thread>

using namespace std::chrono_literals;

namespace
{
// Whether the process has ended, looked for over ten seconds: a killed one
// is reaped by whoever inherits it, in its own time, or not at all where
// nothing reaps the orphans.
bool hasEnded (pid_t process)
{
    const auto status = juce::File ("/proc/" + juce::String (process) + "/stat");

    for (int look = 0; look < 1000; ++look)
    {
        if ((kill (process, 0) != 0 && errno == ESRCH)
            || status.loadFileAsString().fromLastOccurrenceOf (")", false, false).trimStart().startsWith ("Z"))
            return true;

        std::this_thread::sleep_for (10ms);
    }

    return false;
}
} // namespace

// A program that neither says what the test waits for nor ends, and has
// started another that holds its output open too: the test is let go at the
// limit, and neither program is left running.
TEST (BoundedProcesses, ThatNeitherSpeakNorEndAreGivenUpOnWithWhatTheyStarted)
{
    BoundedProcess silent ({ "sh", "-c", "sleep 300 & echo \"started: $!\"; exec sleep 300" });
    const auto started = silent.readUntilLine ("started: ");
    const auto background = started.fromFirstOccurrenceOf ("started: ", false, false).getIntValue();
    ASSERT_GT (background, 0) << "the program started another";

    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ (silent.readUntilLine ("never said", 300ms), "");
    EXPECT_EQ (silent.finish (300ms), -1) << "not ended of itself";
    EXPECT_LT (std::chrono::steady_clock::now() - begin, 20s) << "given up on at the limits";

    EXPECT_TRUE (hasEnded (background)) << "what it started is killed with it";
}

// JUCE's ChildProcess gives 0 for a program that a signal ended, which would
// read as a save that gave true.
TEST (BoundedProcesses, GiveTheExitStatusOrNoneForAProgramEndedByASignal)
{
    EXPECT_EQ (BoundedProcess ({ "sh", "-c", "exit 3" }).finish(), 3);
    EXPECT_EQ (BoundedProcess ({ "sh", "-c", "kill -KILL $$" }).finish(), -1);
    EXPECT_EQ (BoundedProcess ({ "no-such-program-velmora" }).finish(), -1);
}
