#pragma once

#include "InPlaceWrite.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <string>
#include <sys/stat.h>

// Puts new content into a file so that a killed process or a power cut leaves
// the old content or the new, whole. The new content goes to a temporary file
// in the target's folder, which then takes the target's place in one rename.
// Where the system has files without a name, the temporary file has none until
// it is complete, so a save killed while it writes leaves nothing behind.
// Elsewhere (FUSE file systems, NTFS and FAT among them) it is made under the
// target's name with ".saving" added, which a killed save can leave behind and
// which is never listed as a bank.
// A link is written through, like opening it for writing would: the linked
// file is replaced and the link stays. A file that cannot be opened for
// writing, and anything that is not a regular file, is left as it is.
// Others may rely on the file itself: its owner, group, mode, extended
// attributes, flags and other names. When the new file cannot be given all of
// them, or the existing file's cannot all be read, the existing file is
// written in place instead (InPlaceWrite). Only a file system that says it
// keeps no attributes or flags has none to keep.
// The existing file is not held open across the rename: a FUSE file system
// would hide an open file under another name first. When the rename is
// refused, the file is written in place only while the target's name still
// names the very file the save first found.
// A save that could write past the process's file-size limit (RLIMIT_FSIZE)
// is not begun.
//
// Not promised, besides what InPlaceWrite does not promise:
// - Extended attributes that the saving user cannot read (trusted.* for an
//   ordinary user, who is not even shown them) are lost when the file is
//   replaced.
// - On FAT and NTFS through FUSE, the DOS or NTFS attributes (hidden, system,
//   read-only, archive) are not carried to a replacement file: those file
//   systems keep them outside the list of extended attributes.
class FileReplacement
{
public:
    // True only when the target's name holds the whole new content, on the disk.
    static bool replaceContent (const juce::File& target, const void* data, size_t numBytes);

    static constexpr std::chrono::milliseconds lockWaitLimit = InPlaceWrite::lockWaitLimit;

    ~FileReplacement();

private:
    FileReplacement (std::string requestedPathToUse, std::string finalPathToUse);

    bool openExistingFile();
    bool replaceWith (const void* data, size_t numBytes);
    bool hasOtherNames() const;
    int createTemporaryFile();
    template <typename MakeEntry>
    int claimTemporaryName (MakeEntry&& makeEntry);
    bool linkTemporaryFileTo (const char* path) const;
    bool takeOverWhatOthersRelyOn();
    bool putTemporaryFileInPlace (const void* data, size_t numBytes);
    bool writeInPlaceAfter (int error, const void* data, size_t numBytes);
    bool writeInPlace (const void* data, size_t numBytes);
    void reopenExistingFile();
    void removeTemporaryFile();
    void removeMadeFileIfStillNamed (const struct stat& made) const;

    // The path as the caller gave it, and the one its links lead to.
    const std::string requestedPath;
    const std::string finalPath;
    const std::string folder;
    bool folderIsAppendOnly = false;
    bool targetExisted = false;
    struct stat existingStatus {};
    int existingDescriptor = -1;
    // Holds the existing file's inode while it is not open, so that its
    // number can pass to no other file meanwhile; opens nothing on the file
    // system, which FUSE would count as an open file.
    int existingPin = -1;
    std::string temporaryPath;
    int temporaryDescriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (FileReplacement)
};
