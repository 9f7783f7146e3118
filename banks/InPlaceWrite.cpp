#include "InPlaceWrite.h"
#include "FileDescriptors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// How much of an old file past the new content's end is kept in memory to put back.
constexpr size_t longestKeptTail = 16 * 1024 * 1024;
constexpr auto lockPollInterval = std::chrono::milliseconds (20);

// The stretches of [0, end) that hold no blocks: room claimed there for a
// write that then does not happen is given back by punching them again.
std::vector<std::pair<off_t, off_t>> holesBefore (int descriptor, off_t end)
{
    std::vector<std::pair<off_t, off_t>> holes;

    for (off_t position = 0; position < end;)
    {
        const auto hole = ::lseek (descriptor, position, SEEK_HOLE);

        if (hole < 0 || hole >= end)
            break;

        auto data = ::lseek (descriptor, hole, SEEK_DATA);

        if (data < 0 || data > end)
            data = end;

        holes.emplace_back (hole, data - hole);
        position = data;
    }

    return holes;
}

// Room past the old end is reserved without growing the file. Gives 0, or why
// it failed (errno).
int reserveRoom (int descriptor, size_t numBytes)
{
    for (;;)
    {
        if (::fallocate (descriptor, FALLOC_FL_KEEP_SIZE, 0, (off_t) numBytes) == 0)
            return 0;

        if (errno != EINTR)
            return errno;
    }
}

// ext3, and NFS before 4.2, have no way to reserve room.
bool cannotReserveRoom (int error)
{
    return error == EOPNOTSUPP || error == ENOSYS;
}

// Reads what is there from the start, up to numBytes; nothing when the file
// cannot be read, or is too large to hold (errno then ENOMEM).
std::optional<std::vector<char>> readFromStart (int descriptor, size_t numBytes)
{
    std::vector<char> bytes;

    try
    {
        bytes.resize (numBytes);
    }
    catch (const std::bad_alloc&)
    {
        errno = ENOMEM;
        return std::nullopt;
    }

    size_t done = 0;

    while (done < numBytes)
    {
        const auto count = ::pread (descriptor, bytes.data() + done, numBytes - done, (off_t) done);

        if (count < 0 && errno == EINTR)
            continue;

        if (count < 0)
            return std::nullopt;

        if (count == 0)
            break;

        done += (size_t) count;
    }

    bytes.resize (done);
    return bytes;
}

// An NFS mount without its lock service answers ENOLCK; some FUSE file
// systems EOPNOTSUPP.
bool keepsNoLocks (int error)
{
    return error == ENOLCK || error == EOPNOTSUPP;
}
} // namespace

bool InPlaceWrite::writeOver (int descriptor, const char* path, const void* data, size_t numBytes)
{
    const InPlaceWrite write (descriptor);

    // Looked at again once the lock is held: the wait for it may be long
    // enough for another program to move the file aside, or put another
    // under its name, and a write of the file moved away saves nothing.
    return write.lockExclusively() && FileDescriptors::isNamedBy (descriptor, path)
        && write.writeOverOldContent (data, numBytes);
}

InPlaceWrite::InPlaceWrite (int descriptorToWrite)
    : descriptor (descriptorToWrite)
{
}

bool InPlaceWrite::lockExclusively() const
{
    const auto deadline = std::chrono::steady_clock::now() + lockWaitLimit;

    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0 || keepsNoLocks (errno))
            return true;

        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;

        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for (lockPollInterval);
    }
}

bool InPlaceWrite::writeOverOldContent (const void* data, size_t numBytes) const
{
    // Taken under the lock: another program may have changed the length or
    // the mode meanwhile. Putting the old bytes back writes up to the old end,
    // which may lie past a limit that the new content keeps within.
    struct stat current {};

    if (::fstat (descriptor, &current) != 0 || FileDescriptors::exceedsFileSizeLimit ((size_t) current.st_size))
        return false;

    const OldContent old { current.st_size, (off_t) current.st_blksize, current.st_mode, holesBefore (descriptor, current.st_size) };

    if (const auto error = reserveRoom (descriptor, numBytes); error != 0 && ! cannotReserveRoom (error))
    {
        giveBackRoom (old);
        return false;
    }

    // All of it, not only what the new bytes cover, so that a failure after
    // the cut puts back the part that was cut off too; but never a whole huge
    // file that was linked by mistake. A file that may be written but not read
    // (EBADF) is still written.
    const auto keptLength = std::min ((size_t) old.length, numBytes + longestKeptTail);
    const auto oldBytes = readFromStart (descriptor, keptLength);

    if (! oldBytes && errno != EBADF)
    {
        giveBackRoom (old);
        return false;
    }

    // Synced before the cut, so that a failed sync still finds the old end.
    if (FileDescriptors::writeAllFromStart (descriptor, data, numBytes) && FileDescriptors::sync (descriptor)
        && (old.length <= (off_t) numBytes || ::ftruncate (descriptor, (off_t) numBytes) == 0))
    {
        putBackWholeMode (old);

        if (FileDescriptors::sync (descriptor))
            return true;
    }

    putBack (oldBytes ? &*oldBytes : nullptr, old);
    return false;
}

// The bytes first, then the room and the mode: writing the old bytes back
// fills the holes that were punched again and clears the set-group-id bit
// that was given back. Without the old bytes, the length, the room and the
// mode still come back.
void InPlaceWrite::putBack (const std::vector<char>* oldBytes, const OldContent& old) const
{
    if (oldBytes != nullptr)
        FileDescriptors::writeAllFromStart (descriptor, oldBytes->data(), oldBytes->size());

    giveBackRoom (old);
    FileDescriptors::sync (descriptor);
}

// Room past the old end goes with a cut to the old length, which changes no
// byte; room in the old holes is punched out again, and they read as zeros as
// before. Both may clear the set-group-id bit, even of a save that fails.
void InPlaceWrite::giveBackRoom (const OldContent& old) const
{
    for (const auto& [start, length] : old.holes)
        ::fallocate (descriptor, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, start, holeLengthToPunch (start, length, old));

    ::ftruncate (descriptor, old.length);
    putBackWholeMode (old);
}

// A hole that runs to the old end ends there part-way through a block, which
// punching only up to the end would zero but leave taken: such a hole is
// punched to the end of its last block, past the end, where nothing is read.
off_t InPlaceWrite::holeLengthToPunch (off_t start, off_t length, const OldContent& old)
{
    if (start + length < old.length || old.blockSize <= 0)
        return length;

    const auto blockEnd = (old.length + old.blockSize - 1) / old.blockSize * old.blockSize;
    return blockEnd - start;
}

// The owner's write or cut may clear the set-group-id bit, which others rely
// on: the whole mode found under the lock is given back.
void InPlaceWrite::putBackWholeMode (const OldContent& old) const
{
    FileDescriptors::giveMode (descriptor, old.mode);
}
