#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/fs.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// A file's extended attributes, names and values, without following a link.
inline std::map<std::string, std::string> extendedAttributesOf (const std::string& path)
{
    std::map<std::string, std::string> attributes;
    std::string names (65536, '\0');
    const auto listed = llistxattr (path.c_str(), names.data(), names.size());

    for (ssize_t start = 0; start < listed; start += (ssize_t) std::strlen (names.c_str() + start) + 1)
    {
        const auto* name = names.c_str() + start;
        std::string value (65536, '\0');
        const auto length = lgetxattr (path.c_str(), name, value.data(), value.size());
        attributes[name] = length < 0 ? "unreadable" : value.substr (0, (size_t) length);
    }

    return attributes;
}

// The flags that users set on a regular file (no-dump and the like), or -1.
inline int userFlagsOf (const std::string& path)
{
    const int descriptor = open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    int flags = -1;

    if (descriptor >= 0 && ioctl (descriptor, FS_IOC_GETFLAGS, &flags) == 0)
        flags &= FS_FL_USER_MODIFIABLE;
    else
        flags = -1;

    if (descriptor >= 0)
        close (descriptor);

    return flags;
}

// What others rely on in a file besides its bytes: its permission bits, owner,
// group, number of names, extended attributes and flags; links not followed.
inline std::string describeWhatOthersRelyOn (const std::filesystem::path& path)
{
    struct stat status {};
    std::ostringstream description;

    if (lstat (path.c_str(), &status) != 0)
        return "missing";

    description << std::oct << (status.st_mode & 07777) << std::dec << " " << status.st_uid << ":" << status.st_gid
                << " names " << status.st_nlink;

    for (const auto& [name, value] : extendedAttributesOf (path.string()))
        description << " " << name << "=#" << std::hash<std::string>() (value);

    if (S_ISREG (status.st_mode))
        description << " flags " << userFlagsOf (path.string());

    return description.str();
}

// Every entry under a folder as it stands, links not followed: what others
// rely on in it and, for a regular file, its length and a digest of its
// bytes; for a link, where it points. Two snapshots differ when anything
// under the folder was touched.
inline std::string describeEntry (const std::filesystem::path& path, const std::filesystem::file_status& status)
{
    namespace fs = std::filesystem;
    std::ostringstream description;
    description << describeWhatOthersRelyOn (path);

    if (fs::is_symlink (status))
    {
        description << " link to " << fs::read_symlink (path).string();
    }
    else if (fs::is_regular_file (status))
    {
        std::ifstream in (path, std::ios::binary);
        const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        description << " file of " << bytes.size() << " bytes #" << std::hash<std::string>() (bytes);
    }
    else
    {
        description << " kind " << (int) status.type();
    }

    return description.str();
}

inline void addEntries (const std::filesystem::path& folder, const std::string& prefix,
                        std::map<std::string, std::string>& entries)
{
    for (const auto& entry : std::filesystem::directory_iterator (folder))
    {
        const auto status = std::filesystem::symlink_status (entry.path());
        const auto name = prefix + entry.path().filename().string();
        entries[name] = describeEntry (entry.path(), status);

        if (std::filesystem::is_directory (status))
            addEntries (entry.path(), name + "/", entries);
    }
}

inline std::map<std::string, std::string> snapshotOf (const juce::File& folder)
{
    std::map<std::string, std::string> entries;
    addEntries (folder.getFullPathName().toStdString(), {}, entries);
    return entries;
}

// The names of every entry under a folder, as snapshotOf gives them.
inline std::set<std::string> namesIn (const juce::File& folder)
{
    std::set<std::string> names;

    for (const auto& [name, description] : snapshotOf (folder))
        names.insert (name);

    return names;
}
