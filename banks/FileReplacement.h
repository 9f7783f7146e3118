#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>

// Puts new content into a file so that a killed process or a power cut leaves
// the old content or the new, whole. The new content goes to a temporary file
// in the target's folder, which then takes the target's place in one rename.
// The temporary file has no name until it is complete, so a save killed while
// it writes leaves nothing behind.
// A link is written through, like opening it for writing would: the linked
// file is replaced and the link stays. A file that cannot be opened for
// writing, and anything that is not a regular file, is left as it is.
// Others may rely on the file itself: its owner, group, mode, extended
// attributes, flags and other names. When the new file cannot be given all of
// them, the existing file is written in place instead, under an exclusive
// lock (flock) that makes a second writer wait, for a few seconds at most; if
// that write fails part-way, the old bytes are put back and every name holds
// the old content again. What cannot be read from the existing file (flags or
// attributes that the file system does not report) is not there to keep.
// A save that could write past the process's file-size limit (RLIMIT_FSIZE)
// is not begun.
//
// Not promised:
// - A kill during an in-place write can leave old and new bytes mixed.
// - When the last sync of an in-place write fails after the file was cut by
//   more than 16 MiB, the part past that reads as zeros.
// - An in-place write of a file that this user may write but not read cannot
//   keep the old bytes first, so a failure part-way can leave them mixed.
// - Extended attributes that the saving user cannot read (trusted.* for an
//   ordinary user, who is not even shown them) are lost when the file is
//   replaced.
class FileReplacement
{
public:
    // True only when the whole content has reached the disk.
    static bool replaceContent (const juce::File& target, const void* data, size_t numBytes);

    // How long an in-place write waits for another writer of the same file: a
    // save takes far less, and a program that holds the lock for longer must
    // not hold up this one, nor its window, without end.
    static constexpr std::chrono::milliseconds lockWaitLimit { 5000 };

    ~FileReplacement();

private:
    explicit FileReplacement (std::string finalPathToUse);

    bool openExistingFile();
    bool replaceWith (const void* data, size_t numBytes);
    bool hasOtherNames() const;
    int createTemporaryFile();
    template <typename MakeEntry>
    int claimTemporaryName (MakeEntry&& makeEntry);
    bool linkTemporaryFileTo (const char* path) const;
    bool takeOverWhatOthersRelyOn();
    bool giveExistingMode (int descriptor) const;
    bool putTemporaryFileInPlace (const void* data, size_t numBytes);
    bool writeInPlaceAfter (int error, const void* data, size_t numBytes);
    bool writeInPlace (const void* data, size_t numBytes);

    // What an in-place write must be able to put back.
    struct OldContent
    {
        off_t length;
        std::vector<std::pair<off_t, off_t>> holes; // start, length
    };

    bool writeOverOldContent (const void* data, size_t numBytes);
    void putBack (const std::vector<char>& oldBytes, const OldContent& old) const;
    void giveBackRoom (const OldContent& old) const;
    void keepSetIdBits() const;
    void removeTemporaryFile();

    const std::string finalPath;
    const std::string folder;
    bool folderIsAppendOnly = false;
    struct stat existingStatus {};
    int existingDescriptor = -1;
    std::string temporaryPath;
    int temporaryDescriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (FileReplacement)
};
