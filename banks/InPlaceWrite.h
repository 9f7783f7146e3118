#pragma once

#include <chrono>
#include <cstddef>
#include <utility>
#include <vector>
#include <sys/types.h>

// Writes new content over a file's own bytes, for a file that cannot be
// replaced by a new one without losing what others rely on: its other names,
// or what the new file could not be given.
//
// Promised:
// - Two such writes of the same file never interleave: each holds an exclusive
//   lock (flock) from before its first byte until its descriptor is closed,
//   after the last sync. A writer that holds the lock for longer than
//   lockWaitLimit makes this one give false, having touched nothing. A file
//   system that keeps no locks is written without, as every program writes there.
// - Once the lock is held, the name that the save was asked to write, its
//   links followed, must still name the file: one moved aside or replaced
//   while the write waited is not written, and the write gives false.
// - The room for the whole content is claimed before a byte is overwritten,
//   so a full disk fails the write while the old content is still whole.
// - The file is never emptied first: the new bytes go over the old from the
//   start, reach the disk, and only then is the file cut to the new length.
// - A failure at any step puts the old bytes back, the part cut off too, gives
//   back the room claimed in the old file's holes and past its end, and puts
//   back the whole mode, which a write or a cut may have robbed of its
//   set-group-id bit; every name of the file then holds the old content.
//   The mode kept, after a write as after a failure, is the one the file has
//   once the lock is held: another program may have changed it meanwhile,
//   and a mode taken before the wait would undo that.
//   The room, the old length and the whole mode come back even where the old
//   bytes could not be kept; they come back after the bytes, whose writing
//   would otherwise take the room again and clear the bit.
// - A write that could pass the process's file-size limit, now or while
//   putting the old bytes back, is not begun, and neither is one whose old
//   bytes cannot be held in memory.
//
// Not promised:
// - A kill during the write can leave old and new bytes mixed.
// - When the last sync fails after the file was cut by more than 16 MiB, the
//   part past that reads as zeros.
// - A file that this user may write but not read cannot have its old bytes
//   kept first, so a failure part-way can leave them mixed.
// - A set-group-id bit that the saving owner may not set, not being in the
//   file's group, is lost on any write: the kernel clears it, and will not
//   set it again for that user.
class InPlaceWrite
{
public:
    // How long the write waits for another writer of the same file: a save
    // takes far less, and a program that holds the lock for longer must not
    // hold up this one, nor its window, without end.
    static constexpr std::chrono::milliseconds lockWaitLimit { 5000 };

    // True only when the whole content has reached the disk. The descriptor is
    // open for writing, and for reading where this user may read the file.
    // The caller closes the descriptor, which lets go of the lock.
    // path is the name that the save was asked to write: nothing is written
    // unless, once the lock is held, it names the descriptor's file.
    static bool writeOver (int descriptor, const char* path, const void* data, size_t numBytes);

private:
    explicit InPlaceWrite (int descriptorToWrite);

    // What a failed write must be able to put back, as found under the lock.
    struct OldContent
    {
        off_t length;
        off_t blockSize;
        mode_t mode;
        std::vector<std::pair<off_t, off_t>> holes; // start, length
    };

    static off_t holeLengthToPunch (off_t start, off_t length, const OldContent& old);

    bool lockExclusively() const;
    bool writeOverOldContent (const void* data, size_t numBytes) const;
    void putBack (const std::vector<char>* oldBytes, const OldContent& old) const;
    void giveBackRoom (const OldContent& old) const;
    void putBackWholeMode (const OldContent& old) const;

    const int descriptor;
};
