#include "FileReplacement.h"
#include "FileAttributes.h"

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

size_t longestNameIn (const std::string& folder)
{
    const auto limit = ::pathconf (folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? (size_t) limit : (size_t) NAME_MAX;
}

// The target's name with a suffix of its own, so that one left behind by a
// killed save is never listed as a bank. A name near the system's limit is
// cut to make room for the suffix, between characters, not inside one.
std::string temporaryPathFor (const std::string& finalPath, int attempt)
{
    const auto folder = folderOf (finalPath);
    auto name = finalPath.substr (finalPath.rfind ('/') + 1);
    const auto suffix = temporarySuffix + (attempt == 0 ? std::string() : "-" + std::to_string (attempt));
    const auto longest = longestNameIn (folder);

    if (name.size() + suffix.size() > longest)
    {
        auto cut = longest > suffix.size() ? longest - suffix.size() : 0;

        while (cut > 0 && ((unsigned char) name[cut] & 0xC0) == 0x80)
            --cut;

        name.resize (cut);
    }

    return (folder == "/" ? std::string() : folder) + "/" + name + suffix;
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

// Writes from the start of the file, over what is there. Goes on after short
// writes; a write that makes no progress is a failure, as on a full disk.
bool writeAllFromStart (int descriptor, const void* data, size_t numBytes)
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

    // A new file would leave the old content under the file's other names.
    if (replacement.hasOtherNames())
        return replacement.writeInPlace (data, numBytes);

    const auto temporaryError = replacement.createTemporaryFile();

    // Such a folder may still hold a file open to writing, which can then be
    // written, only not in one step. Not so on a full disk: a file that grows
    // could then lose its old content and take no new.
    if (temporaryError != 0)
        return isRefusedByPermissions (temporaryError) && replacement.writeInPlace (data, numBytes);

    if (! replacement.takeOverWhatOthersRelyOn())
    {
        replacement.removeTemporaryFile();
        return replacement.writeInPlace (data, numBytes);
    }

    return replacement.replaceThroughTemporaryFile (data, numBytes);
}

FileReplacement::FileReplacement (std::string finalPathToUse) : finalPath (std::move (finalPathToUse)) {}

FileReplacement::~FileReplacement()
{
    closeIfOpen (existingDescriptor);
    removeTemporaryFile();
}

void FileReplacement::removeTemporaryFile()
{
    closeIfOpen (temporaryDescriptor);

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

bool FileReplacement::hasOtherNames() const
{
    return existingDescriptor >= 0 && existingStatus.st_nlink > 1;
}

// Gives 0, or why it failed (errno).
int FileReplacement::createTemporaryFile()
{
    for (int attempt = 0; attempt < maxTemporaryNames; ++attempt)
    {
        auto path = temporaryPathFor (finalPath, attempt);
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

// The new file must be to others what the old one was: the same owner, group,
// extended attributes, flags and mode. False when it cannot be made so, as for
// a user who saves another member's file in a shared folder.
bool FileReplacement::takeOverWhatOthersRelyOn()
{
    if (existingDescriptor < 0)
        return true;

    struct stat created {};

    if (::fstat (temporaryDescriptor, &created) != 0)
        return false;

    if ((created.st_uid != existingStatus.st_uid || created.st_gid != existingStatus.st_gid)
        && ::fchown (temporaryDescriptor, existingStatus.st_uid, existingStatus.st_gid) != 0)
        return false;

    // The mode last: fchown may clear the set-id bits, and setting an ACL sets
    // the group bits.
    return FileAttributes::copyExtendedAttributes (existingDescriptor, temporaryDescriptor)
        && FileAttributes::copyInodeFlags (existingDescriptor, temporaryDescriptor)
        && ::fchmod (temporaryDescriptor, existingStatus.st_mode & 07777) == 0
        && ::fstat (temporaryDescriptor, &created) == 0
        && (created.st_mode & 07777) == (existingStatus.st_mode & 07777);
}

bool FileReplacement::replaceThroughTemporaryFile (const void* data, size_t numBytes)
{
    if (! (writeAllFromStart (temporaryDescriptor, data, numBytes)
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

// Over the old content from the start, then cut to the new length: the file is
// never emptied first, so a file of the same length needs no new room on the
// disk, and a full disk cannot lose what it held.
bool FileReplacement::writeInPlace (const void* data, size_t numBytes)
{
    return existingDescriptor >= 0
        && writeAllFromStart (existingDescriptor, data, numBytes)
        && ::ftruncate (existingDescriptor, (off_t) numBytes) == 0
        && ::fsync (existingDescriptor) == 0
        && closeChecked (existingDescriptor);
}
