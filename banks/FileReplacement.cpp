#include "FileReplacement.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace
{
// The kernel's own limit on links followed in one path.
constexpr int maxLinksFollowed = 40;
constexpr int maxTemporaryNames = 100;
const char* const temporarySuffix = ".saving";

std::string folderOf (const std::string& path)
{
    const auto slash = path.rfind ('/');

    if (slash == std::string::npos)
        return ".";

    return slash == 0 ? "/" : path.substr (0, slash);
}

std::optional<std::string> linkTarget (const std::string& link)
{
    char buffer[PATH_MAX];
    const auto length = ::readlink (link.c_str(), buffer, sizeof (buffer));

    if (length <= 0 || (size_t) length >= sizeof (buffer))
        return std::nullopt;

    std::string target (buffer, (size_t) length);
    return target.front() == '/' ? target : folderOf (link) + "/" + target;
}

// The path that opening this one for writing would reach: links are followed
// until a path that is no link, which need not exist yet.
std::optional<std::string> resolveLinks (std::string path)
{
    for (int followed = 0;; ++followed)
    {
        struct stat status {};

        if (::lstat (path.c_str(), &status) != 0 || ! S_ISLNK (status.st_mode))
            return path;

        if (followed == maxLinksFollowed)
            return std::nullopt;

        auto target = linkTarget (path);

        if (! target)
            return std::nullopt;

        path = std::move (*target);
    }
}

// Goes on after short writes; a write that makes no progress is a failure,
// as on a full disk.
bool writeAll (int descriptor, const void* data, size_t numBytes)
{
    auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto count = ::write (descriptor, bytes, numBytes);

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
            return false;

        bytes += count;
        numBytes -= (size_t) count;
    }

    return true;
}

bool closeChecked (int& descriptor)
{
    const bool closed = ::close (descriptor) == 0;
    descriptor = -1;
    return closed;
}

void closeIfOpen (int& descriptor)
{
    if (descriptor >= 0)
        closeChecked (descriptor);
}

// The folder forbids the step, not the disk: a folder closed to new files,
// or one whose sticky bit keeps others' files from being replaced.
bool isRefusedByPermissions (int error)
{
    return error == EACCES || error == EPERM;
}

// Makes the rename itself durable. A folder that cannot be opened for reading
// cannot be synced; the rename has still been made.
bool syncFolder (const std::string& folder)
{
    const int descriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor < 0)
        return true;

    const bool synced = ::fsync (descriptor) == 0;
    ::close (descriptor);
    return synced;
}
} // namespace

bool FileReplacement::replaceContent (const juce::File& target, const void* data, size_t numBytes)
{
    const auto finalPath = resolveLinks (target.getFullPathName().toStdString());

    if (! finalPath)
        return false;

    FileReplacement replacement (*finalPath);

    if (! replacement.openExistingFile())
        return false;

    const auto temporaryError = replacement.createTemporaryFile();

    if (temporaryError == 0)
        return replacement.replaceThroughTemporaryFile (data, numBytes);

    // Such a folder may still hold a file open to writing, which can then be
    // written, only not in one step. Not so on a full disk, where emptying the
    // old file first could lose both.
    return isRefusedByPermissions (temporaryError) && replacement.writeInPlace (data, numBytes);
}

FileReplacement::FileReplacement (std::string finalPathToUse) : finalPath (std::move (finalPathToUse)) {}

FileReplacement::~FileReplacement()
{
    closeIfOpen (existingDescriptor);
    closeIfOpen (temporaryDescriptor);
    removeTemporaryFile();
}

void FileReplacement::removeTemporaryFile()
{
    if (! temporaryPath.empty())
        ::unlink (temporaryPath.c_str());

    temporaryPath.clear();
}

// A file already at the path must be a regular file that this process may
// write: a folder, a pipe or a device is never opened, let alone replaced, and
// a read-only file keeps its content. Opening it is the test of the
// permission. A missing file is fine: it is created.
bool FileReplacement::openExistingFile()
{
    if (::lstat (finalPath.c_str(), &existingStatus) != 0)
        return errno == ENOENT;

    if (! S_ISREG (existingStatus.st_mode))
        return false;

    existingDescriptor = ::open (finalPath.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);

    // Checked again on the open file, in case another took its place meanwhile.
    return existingDescriptor >= 0
        && ::fstat (existingDescriptor, &existingStatus) == 0
        && S_ISREG (existingStatus.st_mode);
}

// Named after the target with a suffix of its own, so that one left behind by
// a killed save is never listed as a bank. Gives 0, or why it failed (errno).
int FileReplacement::createTemporaryFile()
{
    for (int attempt = 0; attempt < maxTemporaryNames; ++attempt)
    {
        auto path = finalPath + temporarySuffix + (attempt == 0 ? std::string() : "-" + std::to_string (attempt));
        temporaryDescriptor = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);

        if (temporaryDescriptor >= 0)
        {
            temporaryPath = std::move (path);
            return 0;
        }

        if (errno != EEXIST)
            return errno;
    }

    return EEXIST;
}

// The replaced file keeps its permissions and, where this process may give
// them, its owner and group.
void FileReplacement::takeOverModeAndOwner()
{
    if (existingDescriptor < 0)
        return;

    struct stat created {};

    if (::fstat (temporaryDescriptor, &created) == 0
        && (created.st_uid != existingStatus.st_uid || created.st_gid != existingStatus.st_gid))
        juce::ignoreUnused (::fchown (temporaryDescriptor, existingStatus.st_uid, existingStatus.st_gid));

    // After fchown, which may clear the set-id bits.
    ::fchmod (temporaryDescriptor, existingStatus.st_mode & 07777);
}

bool FileReplacement::replaceThroughTemporaryFile (const void* data, size_t numBytes)
{
    takeOverModeAndOwner();

    if (! (writeAll (temporaryDescriptor, data, numBytes)
           && ::fsync (temporaryDescriptor) == 0
           && closeChecked (temporaryDescriptor)))
        return false;

    if (::rename (temporaryPath.c_str(), finalPath.c_str()) != 0)
    {
        const auto renameError = errno;
        removeTemporaryFile();
        return isRefusedByPermissions (renameError) && writeInPlace (data, numBytes);
    }

    temporaryPath.clear();
    return syncFolder (folderOf (finalPath));
}

bool FileReplacement::writeInPlace (const void* data, size_t numBytes)
{
    return existingDescriptor >= 0
        && ::ftruncate (existingDescriptor, 0) == 0
        && writeAll (existingDescriptor, data, numBytes)
        && ::fsync (existingDescriptor) == 0
        && closeChecked (existingDescriptor);
}
