#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// Things that stand in a folder under a file's name without being regular files.
namespace FileSystemEntries
{
    inline bool makeNamedPipe (const juce::File& path)
    {
        return mkfifo (path.getFullPathName().toRawUTF8(), 0666) == 0;
    }

    // The socket's file stays after the socket itself is closed.
    inline bool makeSocketFile (const juce::File& path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto name = path.getFullPathName().toStdString();

        if (name.size() >= sizeof (address.sun_path))
            return false;

        std::memcpy (address.sun_path, name.c_str(), name.size() + 1);
        const int socketDescriptor = socket (AF_UNIX, SOCK_STREAM, 0);
        const bool bound = bind (socketDescriptor, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
        close (socketDescriptor);
        return bound;
    }

    // A socket's file for the life of the object. JUCE's deleteRecursively
    // leaves sockets behind, and with them the folder that holds them.
    class SocketFile
    {
    public:
        explicit SocketFile (const juce::File& pathToUse) : path (pathToUse), made (makeSocketFile (path)) {}
        ~SocketFile() { unlink (path.getFullPathName().toRawUTF8()); }

        const juce::File path;
        const bool made;

        JUCE_DECLARE_NON_COPYABLE (SocketFile)
    };

    inline bool makeLink (const juce::File& link, const juce::String& target)
    {
        return symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
    }

    // Another name for the same file.
    inline bool makeHardLink (const juce::File& existing, const juce::File& newName)
    {
        return link (existing.getFullPathName().toRawUTF8(), newName.getFullPathName().toRawUTF8()) == 0;
    }

    // Permission bits, without following a link; -1 when nothing is there.
    inline int modeOf (const juce::File& path)
    {
        struct stat status {};
        return lstat (path.getFullPathName().toRawUTF8(), &status) == 0 ? (int) (status.st_mode & 07777) : -1;
    }

    inline bool setMode (const juce::File& path, int mode)
    {
        return chmod (path.getFullPathName().toRawUTF8(), (mode_t) mode) == 0;
    }

    inline bool isLink (const juce::File& path)
    {
        struct stat status {};
        return lstat (path.getFullPathName().toRawUTF8(), &status) == 0 && S_ISLNK (status.st_mode);
    }

    // Runs a call that may open the named pipe at this path, which no one
    // writes to. A call that waits for a writer is let go after a generous
    // time by a writer that opens and closes the pipe, so that the test fails
    // instead of hanging. Gives whether the call returned without that help.
    template <typename Call>
    bool returnsWithoutAWriter (const juce::File& pipe, Call&& call)
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool neededAWriter = false;

        std::thread releaser ([&]
        {
            std::unique_lock<std::mutex> lock (mutex);

            if (finished.wait_for (lock, std::chrono::seconds (30), [&] { return done; }))
                return;

            neededAWriter = true;

            while (! finished.wait_for (lock, std::chrono::milliseconds (50), [&] { return done; }))
            {
                const int writer = open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

                if (writer >= 0)
                    close (writer);
            }
        });

        call();

        {
            std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }

        finished.notify_all();
        releaser.join();
        return ! neededAWriter;
    }
}
