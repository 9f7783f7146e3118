#include "FileDescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileDescriptors::writeAllFromStart (int descriptor, const void* data, size_t numBytes)
{
    auto* bytes = static_cast<const char*> (data);
    off_t offset = 0;

    while ((size_t) offset < numBytes)
    {
        const auto count = ::pwrite (descriptor, bytes + offset, numBytes - (size_t) offset, offset);

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
            return false;

        offset += count;
    }

    return true;
}

bool FileDescriptors::sync (int descriptor)
{
    return ::fsync (descriptor) == 0;
}

bool FileDescriptors::exceedsFileSizeLimit (size_t numBytes)
{
    struct rlimit limit {};
    return ::getrlimit (RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && numBytes > limit.rlim_cur;
}

bool FileDescriptors::giveMode (int descriptor, mode_t mode)
{
    const auto hasMode = [descriptor, mode]
    {
        struct stat status {};
        return ::fstat (descriptor, &status) == 0 && (status.st_mode & 07777) == (mode & 07777);
    };

    return hasMode() || (::fchmod (descriptor, mode & 07777) == 0 && hasMode());
}

bool FileDescriptors::isSameFile (const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool FileDescriptors::isSameFile (int descriptor, const struct stat& status)
{
    struct stat current {};
    return ::fstat (descriptor, &current) == 0 && isSameFile (current, status);
}

bool FileDescriptors::isNamedBy (int descriptor, const char* path)
{
    struct stat named {};
    return ::stat (path, &named) == 0 && isSameFile (descriptor, named);
}

int FileDescriptors::createExclusively (const char* path)
{
    return ::open (path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool FileDescriptors::closeChecked (int& descriptor)
{
    const bool closed = ::close (descriptor) == 0;
    descriptor = -1;
    return closed;
}

void FileDescriptors::closeIfOpen (int& descriptor)
{
    if (descriptor >= 0)
        closeChecked (descriptor);
}
