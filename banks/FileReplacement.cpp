#include "FileReplacement.h"
#include "FileAttributes.h"
#include "FileDescriptors.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <random>
#include <unistd.h>
#include <utility>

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
// killed save is never listed as a bank. After the first, the names are drawn
// at random: no number of files left behind can use them all up. A name near
// the system's limit is cut to make room for the suffix, between characters,
// not inside one.
std::string temporaryPathFor (const std::string& finalPath, int attempt)
{
    const auto folder = folderOf (finalPath);
    auto name = finalPath.substr (finalPath.rfind ('/') + 1);
    const auto suffix = temporarySuffix + (attempt == 0 ? std::string() : "-" + std::to_string (std::random_device() ()));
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

// The folder forbids the step, not the disk: a folder closed to new files,
// or one whose sticky bit keeps others' files from being replaced.
bool isRefusedByPermissions (int error)
{
    return error == EACCES || error == EPERM;
}

// Kernels and file systems without files that have no name.
bool isWithoutAnonymousFiles (int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Such a file gets its name through its entry under /proc.
bool canNameAnonymousFiles()
{
    static const bool procIsMounted = ::access ("/proc/self/fd", X_OK) == 0;
    return procIsMounted;
}

// Makes the rename itself durable. A folder that cannot be opened for reading
// cannot be synced; the rename has still been made.
bool syncFolder (const std::string& folder)
{
    const int descriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor < 0)
        return true;

    const bool synced = FileDescriptors::sync (descriptor);
    ::close (descriptor);
    return synced;
}

// Read as well where this user may, so that an in-place write can keep the
// old bytes it covers. Opening it is the test of the permission to write.
int openForWriting (const std::string& path)
{
    const int descriptor = ::open (path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);

    if (descriptor < 0 && errno == EACCES)
        return ::open (path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);

    return descriptor;
}
} // namespace

bool FileReplacement::replaceContent (const juce::File& target, const void* data, size_t numBytes)
{
    const auto finalPath = resolveLinks (target.getFullPathName().toStdString());

    if (! finalPath || FileDescriptors::exceedsFileSizeLimit (numBytes))
        return false;

    FileReplacement replacement (target.getFullPathName().toStdString(), *finalPath);
    return replacement.openExistingFile() && replacement.replaceWith (data, numBytes);
}

FileReplacement::FileReplacement (std::string requestedPathToUse, std::string finalPathToUse)
    : requestedPath (std::move (requestedPathToUse)),
      finalPath (std::move (finalPathToUse)),
      folder (folderOf (finalPath))
{
}

FileReplacement::~FileReplacement()
{
    FileDescriptors::closeIfOpen (existingDescriptor);
    FileDescriptors::closeIfOpen (existingPin);
    removeTemporaryFile();
}

bool FileReplacement::replaceWith (const void* data, size_t numBytes)
{
    folderIsAppendOnly = FileAttributes::isAppendOnlyFolder (folder);

    // A new file would leave the old content under the file's other names, and
    // in an append-only folder its temporary name could never be taken away.
    if (hasOtherNames() || (targetExisted && folderIsAppendOnly))
        return writeInPlace (data, numBytes);

    if (const auto error = createTemporaryFile(); error != 0)
        return writeInPlaceAfter (error, data, numBytes);

    // The bytes before what others rely on, since a write may clear the
    // set-group-id bit. A disk that takes no new file's bytes takes no more
    // of the old file's either.
    if (! FileDescriptors::writeAllFromStart (temporaryDescriptor, data, numBytes))
        return false;

    if (! takeOverWhatOthersRelyOn())
    {
        removeTemporaryFile();
        return writeInPlace (data, numBytes);
    }

    // Synced before it gets a name, so that no name ever shows it part-written.
    if (! FileDescriptors::sync (temporaryDescriptor))
        return false;

    // Everything the new file needs from the old one has been taken: a FUSE
    // file system would move an open file aside to let the rename through.
    FileDescriptors::closeIfOpen (existingDescriptor);
    return putTemporaryFileInPlace (data, numBytes);
}

void FileReplacement::removeTemporaryFile()
{
    FileDescriptors::closeIfOpen (temporaryDescriptor);

    if (! temporaryPath.empty())
        ::unlink (temporaryPath.c_str());

    temporaryPath.clear();
}

// A file already at the path must be a regular file that this process may
// write: a folder, a pipe or a device is never opened, let alone replaced, and
// a read-only file keeps its content. A missing file is fine: it is created.
bool FileReplacement::openExistingFile()
{
    if (::lstat (finalPath.c_str(), &existingStatus) != 0)
        return errno == ENOENT;

    targetExisted = true;

    if (! S_ISREG (existingStatus.st_mode))
        return false;

    existingDescriptor = openForWriting (finalPath);

    // Checked again on the open file, in case another took its place meanwhile.
    if (existingDescriptor < 0 || ::fstat (existingDescriptor, &existingStatus) != 0 || ! S_ISREG (existingStatus.st_mode))
        return false;

    existingPin = ::open (finalPath.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    return existingPin >= 0 && FileDescriptors::isSameFile (existingPin, existingStatus);
}

// The name must still name the file the save first found: one that was moved
// aside meanwhile, by another program or by the file system itself, is no
// longer the bank, and writing it would save nothing under the bank's name.
// Leaves the descriptor closed when the name names another file, or none.
void FileReplacement::reopenExistingFile()
{
    existingDescriptor = openForWriting (finalPath);

    if (existingDescriptor >= 0 && ! FileDescriptors::isSameFile (existingDescriptor, existingStatus))
        FileDescriptors::closeIfOpen (existingDescriptor);
}

bool FileReplacement::hasOtherNames() const
{
    return targetExisted && existingStatus.st_nlink > 1;
}

// Gives 0, or why it failed (errno). A file without a name where the system
// has them, else one under a temporary name; none that an append-only folder
// would keep for ever.
int FileReplacement::createTemporaryFile()
{
    if (canNameAnonymousFiles())
    {
        temporaryDescriptor = ::open (folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);

        if (temporaryDescriptor >= 0)
            return 0;

        if (! isWithoutAnonymousFiles (errno))
            return errno;
    }

    if (folderIsAppendOnly)
        return EPERM;

    return claimTemporaryName ([this] (const char* path)
    {
        temporaryDescriptor = FileDescriptors::createExclusively (path);
        return temporaryDescriptor >= 0;
    });
}

// Tries the temporary names in turn until makeEntry makes one that no other
// holds: another save may still be using its own. Gives 0, or why it failed (errno).
template <typename MakeEntry>
int FileReplacement::claimTemporaryName (MakeEntry&& makeEntry)
{
    for (int attempt = 0; attempt < maxTemporaryNames; ++attempt)
    {
        auto path = temporaryPathFor (finalPath, attempt);

        if (makeEntry (path.c_str()))
        {
            temporaryPath = std::move (path);
            return 0;
        }

        if (errno != EEXIST)
            return errno;
    }

    return EEXIST;
}

// Straight from the descriptor where the kernel lets this process, else
// through the descriptor's entry under /proc.
bool FileReplacement::linkTemporaryFileTo (const char* path) const
{
    if (::linkat (temporaryDescriptor, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0)
        return true;

    if (errno == EEXIST)
        return false;

    const auto entry = "/proc/self/fd/" + std::to_string (temporaryDescriptor);
    return ::linkat (AT_FDCWD, entry.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0;
}

// The new file must be to others what the old one was: the same owner, group,
// extended attributes, flags and mode. False when it cannot be made so, as for
// a user who saves another member's file in a shared folder, or when the old
// file's cannot all be read.
bool FileReplacement::takeOverWhatOthersRelyOn()
{
    if (! targetExisted)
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
        && FileDescriptors::giveMode (temporaryDescriptor, existingStatus.st_mode);
}

// A file that has no name yet takes the target's name at once when there is
// no target; otherwise it gets a temporary name, which the rename then moves
// to the target. Nothing else happens between the two, so that a save killed
// there, the only moment that leaves a file behind, is as rare as can be. The
// content was synced, so closing it has nothing left to report.
bool FileReplacement::putTemporaryFileInPlace (const void* data, size_t numBytes)
{
    if (temporaryPath.empty())
    {
        if (! targetExisted && linkTemporaryFileTo (finalPath.c_str()))
            return syncFolder (folder);

        if (const auto error = claimTemporaryName ([this] (const char* path) { return linkTemporaryFileTo (path); }); error != 0)
        {
            removeTemporaryFile();
            return writeInPlaceAfter (error, data, numBytes);
        }
    }

    if (::rename (temporaryPath.c_str(), finalPath.c_str()) != 0)
    {
        const auto renameError = errno;
        removeTemporaryFile();
        return writeInPlaceAfter (renameError, data, numBytes);
    }

    temporaryPath.clear();
    return syncFolder (folder);
}

// Such a folder may still hold a file open to writing, which can then be
// written, only not in one step; so may a folder whose temporary names are all
// taken. Not so on a full disk or a busy target: nothing is written then.
bool FileReplacement::writeInPlaceAfter (int error, const void* data, size_t numBytes)
{
    return (isRefusedByPermissions (error) || error == EEXIST) && writeInPlace (data, numBytes);
}

// A file that is not there yet is made here, and taken away again when it
// cannot be written.
bool FileReplacement::writeInPlace (const void* data, size_t numBytes)
{
    const bool madeHere = ! targetExisted;

    if (madeHere)
        existingDescriptor = FileDescriptors::createExclusively (finalPath.c_str());
    else if (existingDescriptor < 0)
        reopenExistingFile();

    struct stat made {};

    if (existingDescriptor < 0 || (madeHere && ::fstat (existingDescriptor, &made) != 0))
        return false;

    if (InPlaceWrite::writeOver (existingDescriptor, requestedPath.c_str(), data, numBytes)
        && FileDescriptors::closeChecked (existingDescriptor))
        return true;

    if (madeHere)
        removeMadeFileIfStillNamed (made);

    return false;
}

// By then the name may have been given to another program's file, which
// is not this save's to take away.
void FileReplacement::removeMadeFileIfStillNamed (const struct stat& made) const
{
    struct stat named {};

    if (::lstat (finalPath.c_str(), &named) == 0 && FileDescriptors::isSameFile (named, made))
        ::unlink (finalPath.c_str());
}
