#pragma once

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

// The steps on open files that a replacement and an in-place write share.
namespace FileDescriptors
{
    // Writes from the start of the file, over what is there. Goes on after
    // short writes; a write that makes no progress is a failure, as on a full disk.
    bool writeAllFromStart (int descriptor, const void* data, size_t numBytes);

    bool sync (int descriptor);

    // A write past the process's file-size limit (RLIMIT_FSIZE) would not
    // fail: it would kill the program with SIGXFSZ part-way through.
    bool exceedsFileSizeLimit (size_t numBytes);

    // Gives the file exactly this mode, set-id bits included, and checks that
    // it has it. Asks nothing of a file system where the mode is right
    // already: FAT through FUSE refuses fchmod with ENOSYS.
    bool giveMode (int descriptor, mode_t mode);

    // The same file: the same inode on the same device.
    bool isSameFile (const struct stat& first, const struct stat& second);
    bool isSameFile (int descriptor, const struct stat& status);

    // Whether the path, its links followed as opening it would follow them,
    // names the open file: the name may have been given to another file, or
    // taken away, since the file was opened.
    bool isNamedBy (int descriptor, const char* path);

    // Fails where something holds the name already, and never follows a link there.
    int createExclusively (const char* path);

    // False when closing reports an error, as NFS does for a write it could not make.
    bool closeChecked (int& descriptor);
    void closeIfOpen (int& descriptor);
}
