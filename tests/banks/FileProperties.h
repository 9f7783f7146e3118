#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <initializer_list>
#include <linux/fs.h>
#include <pwd.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Gives files what others rely on besides their bytes: another owner, extended
// attributes, access control lists and flags. Each gives false where this
// process or the file system refuses it.
namespace FileProperties
{
    // "user:group", by name.
    inline bool giveTo (const juce::File& path, const juce::String& userAndGroup)
    {
        const auto* user = getpwnam (userAndGroup.upToFirstOccurrenceOf (":", false, false).toRawUTF8());
        const auto* group = getgrnam (userAndGroup.fromFirstOccurrenceOf (":", false, false).toRawUTF8());
        return user != nullptr && group != nullptr
            && lchown (path.getFullPathName().toRawUTF8(), user->pw_uid, group->gr_gid) == 0;
    }

    inline bool setAttribute (const juce::File& path, const char* name, const std::string& value)
    {
        return setxattr (path.getFullPathName().toRawUTF8(), name, value.data(), value.size(), 0) == 0;
    }

    struct AclEntry
    {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };

    constexpr std::uint16_t ownerEntry = 0x01, userEntry = 0x02, groupEntry = 0x04, maskEntry = 0x10, othersEntry = 0x20;
    constexpr std::uint32_t noId = 0xffffffff;

    // The kernel's own form of an access control list, entries in tag order.
    inline std::string accessControlList (std::initializer_list<AclEntry> entries)
    {
        std::string bytes;
        const auto append = [&bytes] (const void* data, size_t size) { bytes.append (static_cast<const char*> (data), size); };
        const std::uint32_t version = 2;
        append (&version, sizeof (version));

        for (const auto& entry : entries)
        {
            append (&entry.tag, sizeof (entry.tag));
            append (&entry.permissions, sizeof (entry.permissions));
            append (&entry.id, sizeof (entry.id));
        }

        return bytes;
    }

    // Read and write for the owner and for nobody, read for the rest: mode 0664.
    inline std::string readAndWriteForNobody()
    {
        const auto* nobody = getpwnam ("nobody");
        const std::uint32_t nobodysId = nobody != nullptr ? nobody->pw_uid : 65534;
        return accessControlList ({ { ownerEntry, 6, noId }, { userEntry, 6, nobodysId }, { groupEntry, 4, noId },
                                    { maskEntry, 6, noId }, { othersEntry, 4, noId } });
    }

    inline bool changeFlags (const juce::File& path, int flagsToAdd, int flagsToRemove)
    {
        const int descriptor = open (path.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        int flags = 0;
        bool changed = descriptor >= 0 && ioctl (descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        flags = (flags | flagsToAdd) & ~flagsToRemove;
        changed = changed && ioctl (descriptor, FS_IOC_SETFLAGS, &flags) == 0;

        if (descriptor >= 0)
            close (descriptor);

        return changed;
    }

    inline bool addFlags (const juce::File& path, int flagsToAdd)
    {
        return changeFlags (path, flagsToAdd, 0);
    }

    // Takes the flags away again when it goes, so that the test's folder can be
    // removed: nothing can be taken out of an append-only folder.
    class FlagsRemovedAtEnd
    {
    public:
        FlagsRemovedAtEnd (const juce::File& pathToUse, int flagsToUse) : path (pathToUse), flags (flagsToUse) {}
        ~FlagsRemovedAtEnd() { changeFlags (path, 0, flags); }

    private:
        const juce::File path;
        const int flags;

        JUCE_DECLARE_NON_COPYABLE (FlagsRemovedAtEnd)
    };

    inline ino_t inodeOf (const juce::File& path)
    {
        struct stat status {};
        return lstat (path.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_ino : 0;
    }
}
