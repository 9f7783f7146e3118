#include "FileAttributes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{
// Asks for the size first; an attribute that grows in between is asked for again.
template <typename Query>
std::optional<std::string> readSized (Query&& query)
{
    for (;;)
    {
        const auto size = query (nullptr, 0);

        if (size < 0)
            return std::nullopt;

        std::string buffer ((size_t) size, '\0');
        const auto read = query (buffer.data(), buffer.size());

        if (read >= 0)
        {
            buffer.resize ((size_t) read);
            return buffer;
        }

        if (errno != ERANGE)
            return std::nullopt;
    }
}

// A file system that keeps no such thing says so with one of these; any other
// failure (EIO, E2BIG, ENOMEM, ...) leaves unknown what the file has.
bool keepsNone (int error)
{
    return error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == ENOTTY;
}

// The names of a file's extended attributes: none where the file system keeps
// none, nothing where they cannot be read.
std::optional<std::vector<std::string>> attributeNames (int descriptor)
{
    const auto list = readSized ([descriptor] (char* buffer, size_t size) { return ::flistxattr (descriptor, buffer, size); });

    if (! list)
        return keepsNone (errno) ? std::make_optional (std::vector<std::string>()) : std::nullopt;

    std::vector<std::string> names;

    for (size_t start = 0; start < list->size();)
    {
        const auto end = list->find ('\0', start);
        names.push_back (list->substr (start, end - start));
        start = end == std::string::npos ? list->size() : end + 1;
    }

    return names;
}

std::optional<std::string> attributeValue (int descriptor, const std::string& name)
{
    return readSized ([descriptor, &name] (char* buffer, size_t size) { return ::fgetxattr (descriptor, name.c_str(), buffer, size); });
}

bool contains (const std::vector<std::string>& names, const std::string& name)
{
    return std::find (names.begin(), names.end(), name) != names.end();
}

// A file's inode flags, 0 where the file system keeps none (ntfs-3g says so
// with EINVAL), nothing where they cannot be read.
std::optional<int> inodeFlags (int descriptor)
{
    int flags = 0;

    if (::ioctl (descriptor, FS_IOC_GETFLAGS, &flags) == 0)
        return flags;

    return keepsNone (errno) || errno == EINVAL ? std::make_optional (0) : std::nullopt;
}
} // namespace

bool FileAttributes::copyExtendedAttributes (int sourceDescriptor, int destinationDescriptor)
{
    const auto sourceNames = attributeNames (sourceDescriptor);

    if (! sourceNames)
        return false;

    for (const auto& name : *sourceNames)
    {
        const auto value = attributeValue (sourceDescriptor, name);

        if (! value || ::fsetxattr (destinationDescriptor, name.c_str(), value->data(), value->size(), 0) != 0)
            return false;
    }

    const auto destinationNames = attributeNames (destinationDescriptor);

    if (! destinationNames)
        return false;

    for (const auto& name : *destinationNames)
        if (! contains (*sourceNames, name) && ::fremovexattr (destinationDescriptor, name.c_str()) != 0)
            return false;

    return true;
}

// Only the flags that users set are compared; the rest describe how the
// file system keeps this one inode.
bool FileAttributes::copyInodeFlags (int sourceDescriptor, int destinationDescriptor)
{
    const auto source = inodeFlags (sourceDescriptor);
    const auto destination = inodeFlags (destinationDescriptor);

    if (! source || ! destination)
        return false;

    const auto sameUserFlags = [&] (std::optional<int> flags)
    {
        return flags && ((*flags ^ *source) & FS_FL_USER_MODIFIABLE) == 0;
    };

    if (sameUserFlags (destination))
        return true;

    auto flags = (*destination & ~FS_FL_USER_MODIFIABLE) | (*source & FS_FL_USER_MODIFIABLE);
    return ::ioctl (destinationDescriptor, FS_IOC_SETFLAGS, &flags) == 0
        && sameUserFlags (inodeFlags (destinationDescriptor));
}

// Told from the path, which any user who may look it up can do; the flags'
// ioctl needs the folder opened for reading, which a folder of mode 0333
// refuses. File systems that do not report the attribute are asked that way.
bool FileAttributes::isAppendOnlyFolder (const std::string& folder)
{
    struct statx status {};

    if (::statx (AT_FDCWD, folder.c_str(), 0, STATX_TYPE, &status) == 0 && (status.stx_attributes_mask & STATX_ATTR_APPEND) != 0)
        return (status.stx_attributes & STATX_ATTR_APPEND) != 0;

    const int descriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return false;

    const auto flags = inodeFlags (descriptor);
    ::close (descriptor);
    return flags && (*flags & FS_APPEND_FL) != 0;
}
