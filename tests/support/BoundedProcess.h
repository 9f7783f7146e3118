#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

// Another program that a test starts and hands over with. Nothing here waits
// without a bound: a program that hangs, or a hand-over whose other side never
// comes, fails the test within the limit instead of holding it until CTest's
// timeout. JUCE's ChildProcess reads until the program speaks or ends, however
// long that takes, and gives a program killed by a signal the exit code 0.
// The program runs in a process group of its own, which is killed, with
// whatever it started there, when the test is done with it.
class BoundedProcess
{
public:
    static constexpr std::chrono::milliseconds defaultLimit { 60000 };

    // Its standard output and error go to one pipe, which the test reads; its
    // standard input is empty. The command's first word is looked up in PATH.
    explicit BoundedProcess (const juce::StringArray& command);
    ~BoundedProcess();

    BoundedProcess (const BoundedProcess&) = delete;
    BoundedProcess& operator= (const BoundedProcess&) = delete;

    bool isStarted() const { return processId > 0; }
    pid_t getProcessId() const { return processId; }

    // Reads up to the first line that begins with these words and gives that
    // line, without its end; nothing when the program stops speaking first,
    // or the limit passes.
    juce::String readUntilLine (const juce::String& beginning, std::chrono::milliseconds limit = defaultLimit);

    // What it says until it closes its output, or until the limit passes.
    juce::String readAll (std::chrono::milliseconds limit = defaultLimit);

    // Its exit status once it has ended, what it still says being read and
    // dropped meanwhile; -1 when a signal ended it, or when it did not end
    // within the limit, and it is then killed.
    int finish (std::chrono::milliseconds limit = defaultLimit);

    // Ends the program and its process group at once (SIGKILL); the status
    // is then collected by finish.
    bool kill();

    using Clock = std::chrono::steady_clock;

    // The exit status of a child of this process that leads a process group
    // of its own, once it has ended: looked for every few milliseconds, with
    // waitStep (by default a sleep) run until the next look. When it has not
    // ended within the limit, its group is killed, and it gives -1, as for a
    // child that a signal ended.
    static int waitForGroupLeader (pid_t leader, std::chrono::milliseconds limit,
                                   const std::function<void (Clock::time_point until)>& waitStep = {});

private:

    // One byte of its output; false once the output is closed or the deadline passes.
    bool readByte (char& byte, Clock::time_point deadline);
    // Gives false once the output is closed, or nothing came by the deadline.
    bool readAvailable (Clock::time_point deadline);

    pid_t processId = -1;
    int output = -1;
    std::string unread;
    bool collected = false;
    int status = -1;
};
