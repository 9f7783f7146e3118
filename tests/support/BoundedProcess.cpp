#include "BoundedProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// How often an ended program's status is looked for, and how long a killed
// one may take to go: one stuck in the kernel is left to the system then.
constexpr auto statusPollInterval = std::chrono::milliseconds (5);
constexpr auto killedProcessLimit = std::chrono::seconds (10);

int millisecondsUntil (std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
    return (int) std::clamp<std::chrono::milliseconds::rep> (left.count(), 0, 1000);
}

// A program started as from a shell: no signal blocked, and none of those
// that the tests themselves ignore (a full pipe, a file-size limit) ignored.
struct SpawnAttributes
{
    SpawnAttributes()
    {
        posix_spawnattr_init (&attributes);
        sigset_t signals;
        sigemptyset (&signals);
        posix_spawnattr_setsigmask (&attributes, &signals);
        sigaddset (&signals, SIGPIPE);
        sigaddset (&signals, SIGXFSZ);
        posix_spawnattr_setsigdefault (&attributes, &signals);
        posix_spawnattr_setpgroup (&attributes, 0);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }

    ~SpawnAttributes() { posix_spawnattr_destroy (&attributes); }

    posix_spawnattr_t attributes;
};

// Standard output and error to the pipe's write end, standard input empty.
struct SpawnFileActions
{
    explicit SpawnFileActions (int writeEnd)
    {
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, writeEnd, 1);
        posix_spawn_file_actions_adddup2 (&actions, writeEnd, 2);
    }

    ~SpawnFileActions() { posix_spawn_file_actions_destroy (&actions); }

    posix_spawn_file_actions_t actions;
};
} // namespace

BoundedProcess::BoundedProcess (const juce::StringArray& command)
{
    int pipeEnds[2];

    if (command.isEmpty() || pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return;

    std::vector<std::string> words;

    for (const auto& word : command)
        words.push_back (word.toStdString());

    std::vector<char*> arguments;

    for (auto& word : words)
        arguments.push_back (word.data());

    arguments.push_back (nullptr);

    {
        const SpawnAttributes attributes;
        const SpawnFileActions actions (pipeEnds[1]);

        if (posix_spawnp (&processId, arguments[0], &actions.actions, &attributes.attributes, arguments.data(), environ) != 0)
            processId = -1;
    }

    ::close (pipeEnds[1]);
    output = pipeEnds[0];
}

BoundedProcess::~BoundedProcess()
{
    if (isStarted() && ! collected)
    {
        kill();
        finish (killedProcessLimit);
    }

    if (output >= 0)
        ::close (output);
}

bool BoundedProcess::readAvailable (Clock::time_point deadline)
{
    for (;;)
    {
        if (output < 0)
            return false;

        pollfd waiting { output, POLLIN, 0 };
        const auto ready = ::poll (&waiting, 1, millisecondsUntil (deadline));

        if (ready < 0 && errno == EINTR)
            continue;

        if (ready == 0)
        {
            if (Clock::now() >= deadline)
                return false;

            continue;
        }

        char buffer[4096];
        const auto count = ready < 0 ? -1 : ::read (output, buffer, sizeof (buffer));

        if (count < 0 && errno == EINTR)
            continue;

        // Closed by the program, or no longer readable: nothing more will come.
        if (count <= 0)
        {
            ::close (output);
            output = -1;
            return false;
        }

        unread.append (buffer, (size_t) count);
        return true;
    }
}

bool BoundedProcess::readByte (char& byte, Clock::time_point deadline)
{
    if (unread.empty() && ! readAvailable (deadline))
        return false;

    byte = unread.front();
    unread.erase (0, 1);
    return true;
}

juce::String BoundedProcess::readUntilLine (const juce::String& beginning, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    std::string line;

    for (char byte; readByte (byte, deadline);)
    {
        if (byte != '\n')
        {
            line += byte;
            continue;
        }

        if (const auto text = juce::String::fromUTF8 (line.data(), (int) line.size()); text.startsWith (beginning))
            return text;

        line.clear();
    }

    return {};
}

juce::String BoundedProcess::readAll (std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;

    while (readAvailable (deadline))
    {
    }

    const auto all = juce::String::fromUTF8 (unread.data(), (int) unread.size());
    unread.clear();
    return all;
}

// The output is read meanwhile, so that a program with more to say than the
// pipe holds is not kept from ending.
int BoundedProcess::finish (std::chrono::milliseconds limit)
{
    if (! isStarted())
        return -1;

    if (! collected)
    {
        status = waitForGroupLeader (processId, limit, [this] (Clock::time_point until)
        {
            if (output < 0)
                std::this_thread::sleep_until (until);
            else if (readAvailable (until))
                unread.clear();
        });

        collected = true;
    }

    return status;
}

int BoundedProcess::waitForGroupLeader (pid_t leader, std::chrono::milliseconds limit,
                                        const std::function<void (Clock::time_point)>& waitStep)
{
    const auto statusIfEnded = [leader]() -> std::optional<int>
    {
        int waitStatus = 0;

        if (::waitpid (leader, &waitStatus, WNOHANG) != leader)
            return std::nullopt;

        return WIFEXITED (waitStatus) ? WEXITSTATUS (waitStatus) : -1;
    };

    const auto deadline = Clock::now() + limit;

    while (Clock::now() < deadline)
    {
        if (const auto ended = statusIfEnded())
            return *ended;

        const auto until = std::min (deadline, Clock::now() + statusPollInterval);

        if (waitStep)
            waitStep (until);
        else
            std::this_thread::sleep_until (until);
    }

    if (const auto ended = statusIfEnded())
        return *ended;

    ::kill (-leader, SIGKILL);
    const auto killedDeadline = Clock::now() + killedProcessLimit;

    while (! statusIfEnded() && Clock::now() < killedDeadline)
        std::this_thread::sleep_for (statusPollInterval);

    return -1;
}

bool BoundedProcess::kill()
{
    return isStarted() && ! collected && ::kill (-processId, SIGKILL) == 0;
}
