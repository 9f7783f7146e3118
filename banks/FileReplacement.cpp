#include "FileReplacement.h"
#include "FileAttributes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <new>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// The kernel's own limit on links followed in one path.
constexpr int maxLinksFollowed = 40;
constexpr int maxTemporaryNames = 100;
const char* const temporarySuffix = ".saving";
// How much of an old file past the new content's end an in-place write keeps
// in memory to put back.
constexpr size_t longestKeptTail = 16 * 1024 * 1024;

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

// Claims the room for the whole content before a byte of the old is
// overwritten, so that a full disk fails the write while the old content is
// still whole. Room past the old end is reserved without growing the file.
// Gives 0, or why it failed (errno). A file system that cannot reserve room
// gives EOPNOTSUPP or ENOSYS.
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

// A write past the process's file-size limit would not fail: it would kill
// the program with SIGXFSZ part-way through, with the old bytes gone.
bool exceedsFileSizeLimit (size_t numBytes)
{
    struct rlimit limit {};
    return ::getrlimit (RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && numBytes > limit.rlim_cur;
}

bool syncFile (int descriptor)
{
    return ::fsync (descriptor) == 0;
}

constexpr auto lockPollInterval = std::chrono::milliseconds (20);

// Waits for any other writer of the same file, so that two in-place writes
// never interleave; false when the lock is still held after the limit.
// Released when the descriptor is closed. A file system that keeps no locks
// (an NFS mount without its lock service) is written without, as every
// program writes there.
bool lockExclusively (int descriptor)
{
    const auto deadline = std::chrono::steady_clock::now() + FileReplacement::lockWaitLimit;

    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
            return true;

        if (errno == ENOLCK || errno == EOPNOTSUPP)
            return true;

        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;

        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for (lockPollInterval);
    }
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

// Fails where something holds the name already, and never follows a link there.
int createExclusively (const char* path)
{
    return ::open (path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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

    const bool synced = ::fsync (descriptor) == 0;
    ::close (descriptor);
    return synced;
}
} // namespace

bool FileReplacement::replaceContent (const juce::File& target, const void* data, size_t numBytes)
{
    const auto finalPath = resolveLinks (target.getFullPathName().toStdString());

    if (! finalPath || exceedsFileSizeLimit (numBytes))
        return false;

    FileReplacement replacement (*finalPath);
    return replacement.openExistingFile() && replacement.replaceWith (data, numBytes);
}

FileReplacement::FileReplacement (std::string finalPathToUse)
    : finalPath (std::move (finalPathToUse)),
      folder (folderOf (finalPath))
{
}

FileReplacement::~FileReplacement()
{
    closeIfOpen (existingDescriptor);
    removeTemporaryFile();
}

bool FileReplacement::replaceWith (const void* data, size_t numBytes)
{
    folderIsAppendOnly = FileAttributes::isAppendOnlyFolder (folder);

    // A new file would leave the old content under the file's other names, and
    // in an append-only folder its temporary name could never be taken away.
    if (hasOtherNames() || (existingDescriptor >= 0 && folderIsAppendOnly))
        return writeInPlace (data, numBytes);

    if (const auto error = createTemporaryFile(); error != 0)
        return writeInPlaceAfter (error, data, numBytes);

    // The bytes before what others rely on, since a write may clear the
    // set-group-id bit. A disk that takes no new file's bytes takes no more
    // of the old file's either.
    if (! writeAllFromStart (temporaryDescriptor, data, numBytes))
        return false;

    if (! takeOverWhatOthersRelyOn())
    {
        removeTemporaryFile();
        return writeInPlace (data, numBytes);
    }

    // Synced before it gets a name, so that no name ever shows it part-written.
    if (::fsync (temporaryDescriptor) != 0)
        return false;

    return putTemporaryFileInPlace (data, numBytes);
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

    // Read as well, so that an in-place write can keep the old bytes it covers.
    existingDescriptor = ::open (finalPath.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);

    if (existingDescriptor < 0 && errno == EACCES)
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
        temporaryDescriptor = createExclusively (path);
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
        && giveExistingMode (temporaryDescriptor);
}

// Asks nothing of a file system where the mode is already right: FAT through
// FUSE refuses fchmod with ENOSYS, and every save there would be written in place.
bool FileReplacement::giveExistingMode (int descriptor) const
{
    const auto hasExistingMode = [this, descriptor]
    {
        struct stat status {};
        return ::fstat (descriptor, &status) == 0 && (status.st_mode & 07777) == (existingStatus.st_mode & 07777);
    };

    return hasExistingMode() || (::fchmod (descriptor, existingStatus.st_mode & 07777) == 0 && hasExistingMode());
}

// A file that has no name yet takes the target's name at once when there is
// no target; otherwise it gets a temporary name, which the rename then moves
// to the target. Nothing else
// happens between the two, so that a save killed there, the only moment that
// leaves a file behind, is as rare as can be. The content was synced, so
// closing it has nothing left to report.
bool FileReplacement::putTemporaryFileInPlace (const void* data, size_t numBytes)
{
    if (temporaryPath.empty())
    {
        if (existingDescriptor < 0 && linkTemporaryFileTo (finalPath.c_str()))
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

// The room first, then over the old content from the start, then cut to the
// new length: the file is never emptied first. The old bytes that the write
// covers are kept until the new ones have reached the disk, and a failure at
// any step puts them back, so that every name of the file holds the old
// content again. A file that is not there yet is made here, and taken away
// again when it cannot be written.
bool FileReplacement::writeInPlace (const void* data, size_t numBytes)
{
    const bool madeHere = existingDescriptor < 0;

    if (madeHere)
        existingDescriptor = createExclusively (finalPath.c_str());

    if (existingDescriptor < 0)
        return false;

    // The lock is held until the descriptor is closed, after the last sync.
    if (lockExclusively (existingDescriptor) && writeOverOldContent (data, numBytes))
        return closeChecked (existingDescriptor);

    if (madeHere)
        ::unlink (finalPath.c_str());

    return false;
}

bool FileReplacement::writeOverOldContent (const void* data, size_t numBytes)
{
    // Taken under the lock: another writer may have changed it meanwhile.
    // Putting the old bytes back writes up to the old end, which may lie past
    // a limit that the new content keeps within.
    struct stat current {};

    if (::fstat (existingDescriptor, &current) != 0 || exceedsFileSizeLimit ((size_t) current.st_size))
        return false;

    const OldContent old { current.st_size, holesBefore (existingDescriptor, current.st_size) };

    if (const auto error = reserveRoom (existingDescriptor, numBytes); error != 0 && ! cannotReserveRoom (error))
    {
        giveBackRoom (old);
        return false;
    }

    // All of it, not only what the new bytes cover, so that a failure after
    // the cut puts back the part that was cut off too; but never a whole huge
    // file that was linked by mistake. A file that may be written but not read
    // is still written; only then can a failure part-way leave old and new
    // bytes mixed.
    const auto keptLength = std::min ((size_t) old.length, numBytes + longestKeptTail);
    const auto oldBytes = readFromStart (existingDescriptor, keptLength);

    if (! oldBytes && errno != EBADF)
    {
        giveBackRoom (old);
        return false;
    }

    // Synced before the cut, so that a failed sync still finds the old end.
    if (writeAllFromStart (existingDescriptor, data, numBytes) && syncFile (existingDescriptor)
        && (old.length <= (off_t) numBytes || ::ftruncate (existingDescriptor, (off_t) numBytes) == 0))
    {
        keepSetIdBits();

        if (syncFile (existingDescriptor))
            return true;
    }

    if (oldBytes)
        putBack (*oldBytes, old);

    return false;
}

void FileReplacement::putBack (const std::vector<char>& oldBytes, const OldContent& old) const
{
    writeAllFromStart (existingDescriptor, oldBytes.data(), oldBytes.size());
    giveBackRoom (old);
    syncFile (existingDescriptor);
}

// Room past the old end goes with a cut to the old length, which changes no
// byte; room in the old holes is punched out again, and they read as zeros as
// before. Both may clear the set-group-id bit, even of a save that fails.
void FileReplacement::giveBackRoom (const OldContent& old) const
{
    for (const auto& [start, length] : old.holes)
        ::fallocate (existingDescriptor, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, start, length);

    ::ftruncate (existingDescriptor, old.length);
    keepSetIdBits();
}

// The owner's write or cut may clear the set-group-id bit, which others rely
// on: it is put back.
void FileReplacement::keepSetIdBits() const
{
    if (S_ISREG (existingStatus.st_mode))
        giveExistingMode (existingDescriptor);
}
