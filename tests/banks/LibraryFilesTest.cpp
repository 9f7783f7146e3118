#include "BankTestSupport.h"
#include "FolderSnapshot.h"
#include "OrdinaryUser.h"
#include "FileProperties.h"
#include "support/FileSystemEntries.h"
#include "support/SettingsFileBytes.h"

#include <algorithm>
#include <filesystem>
#include <sys/inotify.h>

namespace
{
constexpr size_t bankSize = sizeof (VelmoraBank);

class LibraryFiles : public testing::Test
{
protected:
    TempFolder temp;
    BankLibrary library { temp.folder };
};

struct LoadCase
{
    const char* description;
    size_t fileSize;
};

void PrintTo (const LoadCase& c, std::ostream* out)
{
    *out << c.description;
}

class LoadLengths : public LibraryFiles, public testing::WithParamInterface<LoadCase> {};

const LoadCase loadCases[] = {
    { "empty file", 0 },
    { "one patch", 288 },
    { "one byte short of a bank", bankSize - 1 },
    { "exactly a bank", bankSize },
    { "longer than a bank", 40000 },
};
} // namespace

TEST_P (LoadLengths, ReplacesTheFilesLengthAndKeepsTheRest)
{
    const auto content = patternBytes (GetParam().fileSize);
    const auto file = temp.file ("bank.tcb");
    writeBytes (file, content);

    library.LoadLibraryBank (file, library.mainBank);

    auto expected = defaultBankBytes();
    std::copy_n (content.begin(), std::min (content.size(), bankSize), expected.begin());
    EXPECT_EQ (bankBytes (library.mainBank), expected);
}

INSTANTIATE_TEST_SUITE_P (Library, LoadLengths, testing::ValuesIn (loadCases),
                          [] (const auto& caseInfo) { return std::to_string (caseInfo.param.fileSize) + "Bytes"; });

TEST_F (LibraryFiles, LoadIntoTheCopyBankLeavesTheMainBank)
{
    const auto content = patternBytes (bankSize);
    writeBytes (temp.file ("bank.tcb"), content);

    library.LoadLibraryBank (temp.file ("bank.tcb"), library.copyBank);

    EXPECT_EQ (bankBytes (library.copyBank), content);
    EXPECT_EQ (bankBytes (library.mainBank), defaultBankBytes());
}

// Only regular files are read, so that a pipe never holds up the window and
// a device never fills the bank.
TEST_F (LibraryFiles, UnreadableSourcesChangeNothing)
{
    temp.file ("folder.tcb").createDirectory();
    ASSERT_TRUE (FileSystemEntries::makeNamedPipe (temp.file ("Pipe.tcb")));
    const FileSystemEntries::SocketFile socket (temp.file ("socket.tcb"));
    ASSERT_TRUE (socket.made);
    ASSERT_TRUE (FileSystemEntries::makeLink (temp.file ("zeros.tcb"), "/dev/zero"));

    for (const auto& file : { temp.file ("missing.tcb"), temp.file ("folder.tcb"), temp.file ("Pipe.tcb"),
                              temp.file ("socket.tcb"), juce::File ("/dev/zero"), temp.file ("zeros.tcb") })
    {
        EXPECT_TRUE (FileSystemEntries::returnsWithoutAWriter (file, [&] { library.LoadLibraryBank (file, library.mainBank); }))
            << file.getFullPathName() << " was waited for";
        EXPECT_EQ (bankBytes (library.mainBank), defaultBankBytes()) << file.getFullPathName();
    }
}

TEST_F (LibraryFiles, ALinkToABankLoadsTheBank)
{
    const auto content = patternBytes (bankSize);
    writeBytes (temp.file ("banks/real.tcb"), content);
    ASSERT_TRUE (FileSystemEntries::makeLink (temp.file ("link.tcb"), "banks/real.tcb"));

    library.LoadLibraryBank (temp.file ("link.tcb"), library.mainBank);

    EXPECT_EQ (bankBytes (library.mainBank), content);
}

TEST_F (LibraryFiles, BankFileOfANameLiesInTheLibraryFolderItself)
{
    library.libraryFolder = temp.folder.getChildFile ("library");

    EXPECT_EQ (library.getLibraryBankFile ("live.old").getFullPathName(),
               temp.folder.getFullPathName() + "/library/live.old.tcb");
}

TEST_F (LibraryFiles, ListedNameFromASubfolderLoadsOnlyTheTopLevelFile)
{
    writeBytes (temp.file ("sub/B.tcb"), patternBytes (bankSize));

    const auto names = library.ReloadBankList();
    ASSERT_EQ (names, juce::StringArray ("B"));
    library.LoadLibraryBank (library.getLibraryBankFile (names[0]), library.mainBank);

    EXPECT_EQ (bankBytes (library.mainBank), defaultBankBytes());
}

TEST_F (LibraryFiles, ListedDottedNameLoadsItsFileAgain)
{
    const auto content = patternBytes (bankSize);
    writeBytes (temp.file ("live.old.tcb"), content);

    const auto names = library.ReloadBankList();
    ASSERT_EQ (names, juce::StringArray ("live.old"));
    library.LoadLibraryBank (library.getLibraryBankFile (names[0]), library.mainBank);

    EXPECT_EQ (bankBytes (library.mainBank), content);
}

TEST_F (LibraryFiles, SaveWritesExactlyTheBankAndMovesTheLibraryFolder)
{
    const auto target = temp.file ("elsewhere/saved.tcb");
    std::memcpy (&library.mainBank, patternBytes (bankSize).data(), bankSize);

    ASSERT_TRUE (library.SaveLibraryBank (target));

    EXPECT_EQ (readBytes (target), bankBytes (library.mainBank));
    EXPECT_EQ (library.libraryFolder, target.getParentDirectory());
    EXPECT_EQ (library.ReloadBankList(), juce::StringArray ("saved"));
}

TEST_F (LibraryFiles, SaveOverALongerFileLeavesExactlyOneBank)
{
    const auto target = temp.file ("old.tcb");
    writeBytes (target, patternBytes (40000));

    ASSERT_TRUE (library.SaveLibraryBank (target));

    EXPECT_EQ (readBytes (target), defaultBankBytes());
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left";
}

namespace
{
// What this process's descriptors are open to, sorted.
std::vector<std::string> openDescriptorTargets()
{
    std::vector<std::string> targets;
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/fd", error))
    {
        const auto target = std::filesystem::read_symlink (entry.path(), error);
        targets.push_back (error ? std::string ("?") : target.string());
    }

    std::sort (targets.begin(), targets.end());
    return targets;
}
} // namespace

// A long session saves many times: a descriptor kept by each save would in
// the end stop every save, and one kept on a replaced bank would hold its
// room on the disk until the program quits.
TEST_F (LibraryFiles, ManySavesLeaveNoDescriptorOpen)
{
    const auto replaced = temp.file ("replaced.tcb");
    const auto linked = temp.file ("linked.tcb");
    writeBytes (linked, patternBytes (40000));
    ASSERT_TRUE (FileSystemEntries::makeHardLink (linked, temp.file ("second.tcb")));
    const auto before = openDescriptorTargets();

    for (int save = 0; save < 20; ++save)
    {
        writeBytes (replaced, patternBytes (1 << 20));
        ASSERT_TRUE (library.SaveLibraryBank (replaced));
        ASSERT_TRUE (library.SaveLibraryBank (linked));
    }

    EXPECT_EQ (openDescriptorTargets(), before);
}

// Files that killed saves left under the temporary names, or that saves still
// running are writing, neither stop a save nor are taken away by it.
TEST_F (LibraryFiles, TakenTemporaryNamesNeitherStopASaveNorAreRemoved)
{
    const auto target = temp.file ("K.tcb");
    writeBytes (target, patternBytes (bankSize));
    writeBytes (temp.file ("K.tcb.saving"), patternBytes (10));

    for (int n = 1; n <= 99; ++n)
        writeBytes (temp.file ("K.tcb.saving-" + juce::String (n)), patternBytes (10));

    const auto leftovers = snapshotOf (temp.folder);

    ASSERT_TRUE (library.SaveLibraryBank (target));

    EXPECT_EQ (readBytes (target), defaultBankBytes());
    auto after = snapshotOf (temp.folder);
    after.erase ("K.tcb");
    auto expected = leftovers;
    expected.erase ("K.tcb");
    EXPECT_EQ (after, expected);
}

namespace
{
// The folder is named as it is, or through a link to it.
class AppendOnlyFolders : public LibraryFiles, public testing::WithParamInterface<bool> {};
} // namespace

// Names can only be added to such a folder: a temporary name could never be
// taken away again. The bank is made there, then written over twice, and so
// is the settings file.
TEST_P (AppendOnlyFolders, SavesLeaveNothingBehind)
{
    const auto folder = temp.file ("appendOnly/bank.tcb").getParentDirectory();

    if (! FileProperties::addFlags (folder, FS_APPEND_FL))
        GTEST_SKIP() << "this machine lets the tests make no append-only folder (chattr +a needs root and a file system that has it)";

    const FileProperties::FlagsRemovedAtEnd appendOnly (folder, FS_APPEND_FL);
    const auto namedFolder = GetParam() ? temp.file ("link to the folder") : folder;

    if (GetParam())
    {
        ASSERT_TRUE (FileSystemEntries::makeLink (namedFolder, folder.getFullPathName()));
    }

    library.libraryFolder = library.settingsFolder = namedFolder;
    const SettingsRecord records[] = { { "IN", "OUT", 0, "/L" }, { "Port", "", 15, "/tmp/Banks Library" } };

    for (int save = 0; save < 3; ++save)
    {
        SCOPED_TRACE ("save " + std::to_string (save));
        auto content = patternBytes (bankSize);
        content[0] = (juce::uint8) save;
        std::memcpy (&library.mainBank, content.data(), bankSize);

        ASSERT_TRUE (library.SaveLibraryBank (namedFolder.getChildFile ("bank.tcb")));
        library.WriteSettings (records[save % 2]);

        EXPECT_EQ (readBytes (folder.getChildFile ("bank.tcb")), content);
        EXPECT_EQ (readBytes (library.getSettingsFile()), SettingsFileBytes::of (records[save % 2]));
        EXPECT_EQ (snapshotOf (folder).size(), 2u) << "the bank and the settings file, nothing else";
    }
}

INSTANTIATE_TEST_SUITE_P (Library, AppendOnlyFolders, testing::Bool(),
                          [] (const auto& caseInfo) { return caseInfo.param ? std::string ("ReachedThroughALink")
                                                                            : std::string ("NamedAsItIs"); });

// An ordinary user may write to and search such a folder without reading it;
// its flag must still be told, or every save leaves a name behind for good.
TEST_F (LibraryFiles, SavesInAnAppendOnlyFolderThatTheSaverCannotReadLeaveNothingBehind)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make an append-only folder and give a bank to an ordinary user";

    const OrdinaryUser::SharedFolder shared;
    ASSERT_TRUE (shared.isReady());
    const auto bank = shared.file ("appendOnly/K.tcb");
    const auto folder = bank.getParentDirectory();
    writeBytes (bank, patternBytes (bankSize));
    ASSERT_TRUE (FileProperties::giveTo (bank, "nobody:nogroup"));
    ASSERT_TRUE (FileSystemEntries::setMode (folder, 0333));

    if (! FileProperties::addFlags (folder, FS_APPEND_FL))
        GTEST_SKIP() << "this machine lets the tests make no append-only folder (chattr +a needs a file system that has it)";

    const FileProperties::FlagsRemovedAtEnd appendOnly (folder, FS_APPEND_FL);

    for (int save = 0; save < 3; ++save)
        EXPECT_EQ (shared.saveBank (bank), 0) << "save " << save;

    EXPECT_EQ (readBytes (bank), defaultBankBytes());
    EXPECT_EQ (snapshotOf (folder).size(), 1u) << "the bank, nothing else";
}

namespace
{
struct FailedSaveCase
{
    const char* description;
    const char* target;
    size_t fileSizeLimit;     // 0: none
    bool asOrdinaryUser;      // for the checks of permissions, which root ignores
};

void PrintTo (const FailedSaveCase& c, std::ostream* out)
{
    *out << c.description;
}

// The targets stand ready in a folder that an ordinary user can reach; every
// one of them but the read-only ones could be written to by anyone.
class FailedSaves : public LibraryFiles, public testing::WithParamInterface<FailedSaveCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (shared.isReady());
        writeBytes (shared.file ("old.tcb"), oldContent);
        writeBytes (shared.file ("folder.tcb/inside.tcb"), oldContent);
        ASSERT_TRUE (shared.file ("empty.tcb").createDirectory());
        ASSERT_TRUE (FileSystemEntries::makeLink (shared.file ("folderLink.tcb"), "folder.tcb"));
        ASSERT_TRUE (FileSystemEntries::makeLink (shared.file ("loop.tcb"), "loop.tcb"));
        ASSERT_TRUE (FileSystemEntries::makeNamedPipe (shared.file ("pipe.tcb")));
        ASSERT_TRUE (FileSystemEntries::makeSocketFile (shared.file ("socket.tcb")));
        writeBytes (shared.file ("readOnly.tcb"), oldContent);
        writeBytes (shared.file ("closed/readOnly.tcb"), oldContent);

        for (const auto* name : { "old.tcb", "folder.tcb/inside.tcb" })
            ASSERT_TRUE (FileSystemEntries::setMode (shared.file (name), 0666));

        for (const auto* name : { "readOnly.tcb", "closed/readOnly.tcb" })
            ASSERT_TRUE (FileSystemEntries::setMode (shared.file (name), 0444));

        ASSERT_TRUE (FileSystemEntries::setMode (shared.file ("closed"), 0555));
    }

    bool save (const juce::File& target)
    {
        if (GetParam().asOrdinaryUser)
        {
            const auto status = shared.saveBank (target);
            EXPECT_TRUE (status == 0 || status == 1) << "the runner ended with " << status;
            return status == 0;
        }

        std::unique_ptr<FileSizeLimit> limit;

        if (GetParam().fileSizeLimit > 0)
            limit = std::make_unique<FileSizeLimit> (GetParam().fileSizeLimit);

        return library.SaveLibraryBank (target);
    }

    OrdinaryUser::SharedFolder shared;
    const Bytes oldContent = patternBytes (40000);
};

const FailedSaveCase failedSaveCases[] = {
    { "ParentIsARegularFile", "old.tcb/new.tcb", 0, false },
    { "ParentFolderIsMissing", "missing/new.tcb", 0, false },
    { "TargetIsAFolder", "folder.tcb", 0, false },
    { "TargetIsAnEmptyFolder", "empty.tcb", 0, false },
    { "TargetIsALinkToAFolder", "folderLink.tcb", 0, false },
    { "TargetIsALinkToItself", "loop.tcb", 0, false },
    { "TargetIsANamedPipe", "pipe.tcb", 0, false },
    { "TargetIsASocket", "socket.tcb", 0, false },
    { "ContentPassesTheFileSizeLimit", "old.tcb", 1000, false },
    { "ReadOnlyFileInAWritableFolder", "readOnly.tcb", 0, true },
    { "ReadOnlyFileInAReadOnlyFolder", "closed/readOnly.tcb", 0, true },
    { "NewFileInAReadOnlyFolder", "closed/new.tcb", 0, true },
};
} // namespace

TEST_P (FailedSaves, ReportFailureAndLeaveEverythingAsItWas)
{
    const auto folderBefore = library.libraryFolder = temp.folder.getChildFile ("library");
    const auto before = snapshotOf (shared.work);

    EXPECT_FALSE (save (shared.work.getChildFile (GetParam().target)));

    EXPECT_EQ (library.libraryFolder, folderBefore);
    EXPECT_EQ (snapshotOf (shared.work), before) << "no bytes, modes or entries change, and nothing is left behind";
}

INSTANTIATE_TEST_SUITE_P (Library, FailedSaves, testing::ValuesIn (failedSaveCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });

namespace
{
enum class LinkTargets { relative, absolute };

void PrintTo (LinkTargets targets, std::ostream* out)
{
    *out << (targets == LinkTargets::relative ? "relative" : "absolute");
}

class SavesThroughLinks : public LibraryFiles, public testing::WithParamInterface<LinkTargets>
{
protected:
    // link.tcb -> links/hop.tcb -> banks/real.tcb: relative, each to its own
    // folder, or absolute, as ln -s /full/path makes them.
    void SetUp() override
    {
        ASSERT_TRUE (FileSystemEntries::makeLink (temp.file ("link.tcb"), target ("links/hop.tcb", "links/hop.tcb")));
        ASSERT_TRUE (FileSystemEntries::makeLink (temp.file ("links/hop.tcb"), target ("banks/real.tcb", "../banks/real.tcb")));
        temp.file ("banks/real.tcb").getParentDirectory().createDirectory();
    }

    juce::String target (const char* fromTheFolder, const char* relative) const
    {
        return GetParam() == LinkTargets::absolute ? temp.folder.getChildFile (fromTheFolder).getFullPathName()
                                                   : juce::String (relative);
    }

    void expectWrittenThroughAndLinksKept()
    {
        EXPECT_EQ (readBytes (temp.file ("banks/real.tcb")), defaultBankBytes());
        EXPECT_TRUE (FileSystemEntries::isLink (temp.file ("link.tcb")));
        EXPECT_TRUE (FileSystemEntries::isLink (temp.file ("links/hop.tcb")));
        EXPECT_EQ (snapshotOf (temp.folder).size(), 5u) << "no temporary file is left";
    }
};
} // namespace

TEST_P (SavesThroughLinks, ReplaceTheLinkedBankAndKeepTheLinks)
{
    writeBytes (temp.file ("banks/real.tcb"), patternBytes (40000));

    ASSERT_TRUE (library.SaveLibraryBank (temp.file ("link.tcb")));

    expectWrittenThroughAndLinksKept();
    EXPECT_EQ (library.libraryFolder, temp.folder) << "the folder of the name the user gave";
}

TEST_P (SavesThroughLinks, CreateTheBankADanglingLinkNames)
{
    ASSERT_TRUE (library.SaveLibraryBank (temp.file ("link.tcb")));

    expectWrittenThroughAndLinksKept();
}

INSTANTIATE_TEST_SUITE_P (Library, SavesThroughLinks, testing::Values (LinkTargets::relative, LinkTargets::absolute),
                          [] (const auto& caseInfo) { return caseInfo.param == LinkTargets::relative ? "Relative" : "Absolute"; });

namespace
{
struct LongNameCase
{
    const char* description;
    size_t nameBytes;       // with the extension
    const char* character;  // what the name is made of
    bool existing;
    bool leftoverAtTheCutName = false; // a killed save's file holds the first temporary name
};

void PrintTo (const LongNameCase& c, std::ostream* out)
{
    *out << c.description;
}

// Records the names that are made in a folder while it lives.
class NamesMadeIn
{
public:
    explicit NamesMadeIn (const juce::File& folder)
        : descriptor (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC)),
          watching (descriptor >= 0
                    && inotify_add_watch (descriptor, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_TO) >= 0)
    {
    }

    ~NamesMadeIn()
    {
        if (descriptor >= 0)
            close (descriptor);
    }

    // Each name as its raw bytes, in the order they were made; nothing when the folder could not be watched.
    std::optional<std::vector<std::string>> names() const
    {
        if (! watching)
            return std::nullopt;

        std::vector<std::string> made;
        alignas (inotify_event) char buffer[64 * 1024];

        for (ssize_t length; (length = read (descriptor, buffer, sizeof (buffer))) > 0;)
            for (ssize_t offset = 0; offset < length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
                made.emplace_back (event->name, strnlen (event->name, event->len));
                offset += (ssize_t) (sizeof (inotify_event) + event->len);
            }

        return made;
    }

private:
    const int descriptor;
    const bool watching;

    JUCE_DECLARE_NON_COPYABLE (NamesMadeIn)
};

class LongNames : public LibraryFiles, public testing::WithParamInterface<LongNameCase>
{
protected:
    // Filled up with the character, after one "a" where its bytes do not fit evenly.
    static juce::String nameOf (const LongNameCase& c)
    {
        const std::string character (c.character);
        const auto stem = c.nameBytes - 4;
        std::string name (stem % character.size(), 'a');

        while (name.size() < stem)
            name += character;

        return juce::String::fromUTF8 ((name + ".tcb").c_str());
    }
};

// A temporary file's name must fit as well; near the limit it is cut, and may
// then be cut inside a character of more than one byte.
const LongNameCase longNameCases[] = {
    { "LongestNameOverAnExistingBank", 255, "b", true },
    { "LongestNameAsANewBank", 255, "b", false },
    { "OneByteShorterOverAnExistingBank", 254, "b", true },
    { "OneByteShorterAsANewBank", 254, "b", false },
    { "LongestNameOfTwoByteCharacters", 255, "\xd0\x94", true },
    { "LongestNameOfFourByteCharacters", 255, "\xf0\x9f\x8e\xb9", true },
    { "LongestNameOfThreeByteCharactersAsANewBank", 255, "\xe2\x82\xac", false },
    { "LongestNameWhoseCutTemporaryNameIsTaken", 255, "b", true, true },
};
} // namespace

TEST_P (LongNames, AnyNameTheSystemTakesIsSavedAndListed)
{
    const auto name = nameOf (GetParam());
    ASSERT_EQ (name.getNumBytesAsUTF8(), GetParam().nameBytes);
    const auto target = temp.file (name);

    if (GetParam().existing)
        writeBytes (target, patternBytes (40000));

    // The name is of one-byte characters here, so it is cut between two.
    const auto leftover = temp.file (name.substring (0, 255 - 7) + ".saving");

    if (GetParam().leftoverAtTheCutName)
        writeBytes (leftover, patternBytes (10));

    const NamesMadeIn watch (temp.folder);
    ASSERT_TRUE (library.SaveLibraryBank (target));

    if (const auto made = watch.names())
    {
        for (const auto& madeName : *made)
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (madeName.c_str(), (int) madeName.size()))
                << "a name made during the save is no valid UTF-8";

        // Over an existing bank the new one is named beside it first, under a
        // name that must be cut to fit beside the longest.
        if (GetParam().existing)
        {
            const auto targetName = target.getFileName().toStdString();
            EXPECT_TRUE (std::any_of (made->begin(), made->end(), [&] (const auto& n) { return n != targetName; }))
                << "no temporary name was made";
        }
    }

    EXPECT_EQ (readBytes (target), defaultBankBytes());
    EXPECT_EQ (library.ReloadBankList(), juce::StringArray (target.getFileNameWithoutExtension()));
    EXPECT_EQ (snapshotOf (temp.folder).size(), GetParam().leftoverAtTheCutName ? 2u : 1u) << "no temporary file is left";

    if (GetParam().leftoverAtTheCutName)
    {
        EXPECT_EQ (readBytes (leftover), patternBytes (10)) << "another save's file is left alone";
    }
}

INSTANTIATE_TEST_SUITE_P (Library, LongNames, testing::ValuesIn (longNameCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });

namespace
{
struct ModeCase
{
    const char* description;
    int existingMode; // -1: no file yet
    mode_t umask;
    int expectedMode;
};

void PrintTo (const ModeCase& c, std::ostream* out)
{
    *out << c.description;
}

class SavedModes : public LibraryFiles, public testing::WithParamInterface<ModeCase> {};

const ModeCase modeCases[] = {
    { "ReplacedFileKeepsItsMode", 0640, 022, 0640 },
    { "ReplacedFileKeepsAModeTheUmaskWouldNotGive", 0606, 077, 0606 },
    { "NewFileFollowsTheUmask", -1, 027, 0640 },
    { "NewFileUnderTheCommonUmask", -1, 022, 0644 },
    // Under the others the group's write bit would not show a new file made 0644.
    { "NewFileUnderAGroupSharingUmask", -1, 002, 0664 },
};
} // namespace

TEST_P (SavedModes, FileHasTheExpectedMode)
{
    const auto target = temp.file ("bank.tcb");

    if (GetParam().existingMode >= 0)
    {
        writeBytes (target, patternBytes (40000));
        ASSERT_TRUE (FileSystemEntries::setMode (target, GetParam().existingMode));
    }

    const auto savedUmask = umask (GetParam().umask);
    const bool saved = library.SaveLibraryBank (target);
    umask (savedUmask);

    ASSERT_TRUE (saved);
    EXPECT_EQ (readBytes (target), defaultBankBytes());
    EXPECT_EQ (FileSystemEntries::modeOf (target), GetParam().expectedMode);
}

INSTANTIATE_TEST_SUITE_P (Library, SavedModes, testing::ValuesIn (modeCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });

namespace
{
using Saver = OrdinaryUser::SharedFolder::Saver;

// What the file has besides its mode and owner before the save.
enum class Extra { none, secondName, userAttribute, accessControlList, folderDefaultAccessControlList,
                   attributeOnlyRootSets, noDumpFlag };

// A new file in its place keeps a killed save harmless; where it cannot be
// made the same to others, the file itself is written.
enum class Outcome { replaced, writtenInPlace };

struct KeptFileCase
{
    const char* description;
    Saver saver;
    int folderMode;
    const char* folderOwner; // "user:group"; nullptr: the tests' own
    const char* fileOwner;
    int fileMode;
    Extra extra;
    Outcome outcome;
};

void PrintTo (const KeptFileCase& c, std::ostream* out)
{
    *out << c.description;
}

const KeptFileCase keptFileCases[] = {
    { "ReadOnlyFolder", Saver::ordinaryUser, 0555, nullptr, nullptr, 0666, Extra::none, Outcome::writtenInPlace },
    { "StickyFolderOfAnotherUser", Saver::ordinaryUser, 01777, nullptr, nullptr, 0666, Extra::none, Outcome::writtenInPlace },
    { "GroupsSharedFolder", Saver::memberOfUsers, 0775, "root:users", "daemon:users", 0664, Extra::none, Outcome::writtenInPlace },
    { "RootSavesAnotherUsersFile", Saver::testUser, 0755, nullptr, "daemon:users", 0640, Extra::none, Outcome::replaced },
    { "SecondName", Saver::testUser, 0755, nullptr, nullptr, 0644, Extra::secondName, Outcome::writtenInPlace },
    { "UserAttribute", Saver::testUser, 0755, nullptr, nullptr, 0644, Extra::userAttribute, Outcome::replaced },
    { "AccessControlList", Saver::testUser, 0755, nullptr, nullptr, 0664, Extra::accessControlList, Outcome::replaced },
    { "FolderGivesNewFilesAnAccessControlList", Saver::testUser, 0755, nullptr, nullptr, 0644,
      Extra::folderDefaultAccessControlList, Outcome::replaced },
    { "AttributeOnlyRootSets", Saver::ordinaryUser, 0777, nullptr, "nobody:nogroup", 0644, Extra::attributeOnlyRootSets,
      Outcome::writtenInPlace },
    { "NoDumpFlag", Saver::testUser, 0755, nullptr, nullptr, 0644, Extra::noDumpFlag, Outcome::replaced },
    { "RootSavesAnotherUsersSetGroupIdFile", Saver::testUser, 0755, nullptr, "daemon:users", 02775, Extra::none, Outcome::replaced },
    { "OwnSetGroupIdFile", Saver::ordinaryUser, 0777, nullptr, "nobody:nogroup", 02775, Extra::none, Outcome::replaced },
    { "OwnSetGroupIdFileWithSecondName", Saver::ordinaryUser, 0777, nullptr, "nobody:nogroup", 02775, Extra::secondName,
      Outcome::writtenInPlace },
};

// Others rely on a bank or the settings file being the same file after a save:
// its owner, group, mode, names, attributes and flags stay, and only its bytes
// change. Every row runs as a user to whom permissions apply where they matter.
class KeptFiles : public LibraryFiles, public testing::WithParamInterface<std::tuple<KeptFileCase, SavedFile>>
{
protected:
    const KeptFileCase& row() const { return std::get<0> (GetParam()); }
    bool savesTheBank() const { return std::get<1> (GetParam()) == SavedFile::bank; }

    bool needsRoot() const
    {
        return row().folderOwner != nullptr || row().fileOwner != nullptr || row().saver == Saver::memberOfUsers
            || row().extra == Extra::attributeOnlyRootSets;
    }

    juce::File target() const
    {
        return savesTheBank() ? shared.file ("folder/bank.tcb") : BankLibrary (folder()).getSettingsFile();
    }

    juce::File folder() const { return shared.folder ("work/folder"); }
    juce::File secondName() const { return shared.work.getChildFile ("second name"); }

    Bytes expectedBytes() const
    {
        return savesTheBank() ? defaultBankBytes() : SettingsFileBytes::of (OrdinaryUser::settingsRecord());
    }

    void save() const
    {
        if (savesTheBank())
            EXPECT_EQ (shared.saveBank (target(), row().saver), 0);
        else
            EXPECT_EQ (shared.writeSettings (folder(), row().saver), 0);
    }

    // Gives why, when this machine cannot make the row; else nothing.
    juce::String addExtra() const
    {
        const auto file = target();
        const auto refusedUnless = [] (bool made, const char* reason) { return made ? juce::String() : juce::String (reason); };
        const auto nobodysList = FileProperties::readAndWriteForNobody();

        switch (row().extra)
        {
            case Extra::none:
                return {};
            case Extra::secondName:
                return refusedUnless (FileSystemEntries::makeHardLink (file, secondName()),
                                      "the file system refused a hard link");
            case Extra::userAttribute:
                return refusedUnless (FileProperties::setAttribute (file, "user.velmora", "kept"), "no user attributes here");
            case Extra::accessControlList:
                return refusedUnless (FileProperties::setAttribute (file, "system.posix_acl_access", nobodysList),
                                      "no access control lists here");
            case Extra::folderDefaultAccessControlList:
                return refusedUnless (FileProperties::setAttribute (folder(), "system.posix_acl_default", nobodysList),
                                      "no access control lists here");
            case Extra::attributeOnlyRootSets:
                return refusedUnless (FileProperties::setAttribute (file, "security.velmora", "label"), "no security attributes here");
            case Extra::noDumpFlag:
                return refusedUnless (FileProperties::addFlags (file, FS_NODUMP_FL), "no file flags here");
        }

        return {};
    }

    OrdinaryUser::SharedFolder shared;
};
} // namespace

TEST_P (KeptFiles, OnlyTheBytesChange)
{
    if (needsRoot() && geteuid() != 0)
        GTEST_SKIP() << "only root can give files to other users and set such attributes";

    ASSERT_TRUE (shared.isReady());
    const auto file = target();
    writeBytes (file, patternBytes (40000));

    if (row().fileOwner != nullptr)
    {
        ASSERT_TRUE (FileProperties::giveTo (file, row().fileOwner));
    }

    // After the owner: root's chown clears the set-id bits.
    ASSERT_TRUE (FileSystemEntries::setMode (file, row().fileMode));
    ASSERT_EQ (FileSystemEntries::modeOf (file), row().fileMode);

    if (const auto refused = addExtra(); refused.isNotEmpty())
        GTEST_SKIP() << refused;

    if (row().folderOwner != nullptr)
    {
        ASSERT_TRUE (FileProperties::giveTo (folder(), row().folderOwner));
    }

    ASSERT_TRUE (FileSystemEntries::setMode (folder(), row().folderMode));
    const auto before = describeWhatOthersRelyOn (file.getFullPathName().toStdString());
    const auto inodeBefore = FileProperties::inodeOf (file);

    save();

    EXPECT_EQ (readBytes (file), expectedBytes());
    EXPECT_EQ (describeWhatOthersRelyOn (file.getFullPathName().toStdString()), before);
    EXPECT_EQ (FileProperties::inodeOf (file) == inodeBefore, row().outcome == Outcome::writtenInPlace);
    EXPECT_EQ (snapshotOf (folder()).size(), 1u) << "no temporary file is left";

    if (row().extra == Extra::secondName)
    {
        EXPECT_EQ (readBytes (secondName()), expectedBytes()) << "every name of the file holds the new content";
    }
}

INSTANTIATE_TEST_SUITE_P (Library, KeptFiles,
                          testing::Combine (testing::ValuesIn (keptFileCases), testing::Values (SavedFile::bank, SavedFile::settings)),
                          [] (const auto& caseInfo)
                          {
                              return std::string (std::get<0> (caseInfo.param).description)
                                   + (std::get<1> (caseInfo.param) == SavedFile::bank ? "Bank" : "Settings");
                          });

namespace
{
struct OwnDiskCase
{
    const char* description;
    const char* disk;         // shell code that mounts the disk on "$1"; exit 77 where the machine refuses
    size_t oldBankBytes;      // pattern bytes, then zeros up to a bank, which a sparse copy leaves as holes
    size_t oldBankFileBytes;
    const char* preparation;  // run in the disk's folder after the old bank is put there
    const char* expected;     // what the script prints
    const char* orExpected = nullptr; // another output as right, where the save may fail or be made
    const char* bank = "bank.tcb";
};

void PrintTo (const OwnDiskCase& c, std::ostream* out)
{
    *out << c.description;
}

// Where nothing is left, every other name stays whole too.
class OwnDisk : public LibraryFiles, public testing::WithParamInterface<OwnDiskCase>
{
protected:
    // The disk is a small file system of its own, in a mount namespace of the
    // runner's own, so nothing outside it sees it. The old bank goes on it
    // under the row's name, the row prepares the rest, then the runner saves
    // over the bank. Prints the save's status, each bank name that still holds
    // the old bank or holds the new one, whether a descriptor the preparation
    // opened on the old bank as 3 still reads it whole, and what the disk holds.
    static constexpr const char* script = R"(
        exec 3<&-
        eval "$4"
        cd "$1" || exit 1
        cp --sparse=always "$2" "$7" || exit 1
        # Large writes leave the last blocks that a large write could not use.
        fill() { cat /dev/zero >filler 2>/dev/null; dd if=/dev/zero bs=1024 >>filler 2>/dev/null; }
        # The runner prints what the folder holds right after its rename, while
        # the save still runs and holds whatever it holds open.
        refusedCalls="$8"
        listRenames() { export LD_PRELOAD="$refusedCalls" VELMORA_REFUSE="${VELMORA_REFUSE:+$VELMORA_REFUSE,}listed-renames"; }
        eval "$5"
        "$3" save-bank "$1/$7"
        echo "saved: $?"
        for name in *.tcb; do
            cmp -s "$2" "$name" && echo "$name whole"
            cmp -s "$6" "$name" && echo "$name new"
        done
        # Closed before the listing: FUSE keeps a replaced file that is still
        # open under a hidden name.
        if [ -e /dev/fd/3 ]; then
            cmp -s "$2" - <&3 && echo "old descriptor whole"
            exec 3<&-
        fi
        ls -A
    )";

    // The output, or nothing when this machine gives no mount namespace, or not the disk or mount the row needs.
    std::optional<juce::String> saveOnItsOwnDisk (const juce::File& oldBank)
    {
        if (BoundedProcess ({ "unshare", "-m", "true" }).finish() != 0)
            return std::nullopt;

        const auto disk = temp.file ("disk");
        disk.createDirectory();
        const auto newBank = temp.file ("new.tcb");
        writeBytes (newBank, defaultBankBytes());
        BoundedProcess shell ({ "unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh",
                                disk.getFullPathName(), oldBank.getFullPathName(), VELMORA_FILE_RUNNER,
                                GetParam().disk, GetParam().preparation, newBank.getFullPathName(),
                                GetParam().bank, VELMORA_REFUSED_CALLS });
        const auto output = shell.readAll();
        const auto status = shell.finish();
        EXPECT_NE (status, -1) << "the shell ran to its end";
        return status == 77 ? std::nullopt : std::make_optional (output);
    }
};

// A sparse bank: its holes take no room until they are written.
constexpr auto sparseBank = "[ \"$(stat -c %b bank.tcb)\" -lt 72 ] || exit 1; ln bank.tcb second.tcb && fill";

// Disks that can reserve room, and ones that cannot (fallocate gives EOPNOTSUPP),
// where a write that fails part-way must put the old bytes back.
constexpr auto tmpfs = "mount -t tmpfs -o size=1m velmora-own-disk \"$1\" 2>/dev/null || exit 77";
constexpr auto tmpfsOfThreeFiles = "mount -t tmpfs -o size=1m,nr_inodes=3 velmora-own-disk \"$1\" 2>/dev/null || exit 77";
constexpr auto ext2 = "truncate -s 4M \"$1.img\" && mkfs.ext2 -q -b 1024 \"$1.img\" 2>/dev/null "
                      "&& mount -o loop \"$1.img\" \"$1\" 2>/dev/null || exit 77";
constexpr auto ramfs = "mount -t ramfs velmora-own-disk \"$1\" 2>/dev/null || exit 77";
// Disks whose files report no flags and whose FUSE daemons would outlive the
// namespace unless unmounted. FAT through fusefat cannot change a mode either.
constexpr auto ntfs = "truncate -s 2M \"$1.img\" && mkntfs -q -Q -F \"$1.img\" >/dev/null 2>&1 "
                      "&& ntfs-3g \"$1.img\" \"$1\" >/dev/null 2>&1 || exit 77; trap 'umount -l \"$1\"' EXIT";
// One thread, so that a closed file's release comes before the next request.
constexpr auto fat = "truncate -s 2M \"$1.img\" && mkfs.vfat \"$1.img\" >/dev/null 2>&1 "
                     "&& fusefat -s -o rw+ \"$1.img\" \"$1\" >/dev/null 2>&1 || exit 77; trap 'umount -l \"$1\"' EXIT";
// FAT16, whose root folder has room for a fixed number of entries: 16 here.
// The smallest clusters make a small disk hold as many as FAT16 needs.
constexpr auto fat16RootOf16 = "truncate -s 3M \"$1.img\" && mkfs.fat -F 16 -s 1 -r 16 \"$1.img\" >/dev/null 2>&1 "
                               "&& fusefat -s -o rw+ \"$1.img\" \"$1\" >/dev/null 2>&1 || exit 77; trap 'umount -l \"$1\"' EXIT";

const OwnDiskCase ownDiskCases[] = {
    // The disk's folder, the bank and the zeros take every file.
    { "FullDiskHasNoRoomForANewFile", tmpfsOfThreeFiles, bankSize, bankSize, "fill",
      "saved: 1\nbank.tcb whole\nbank.tcb\nfiller\n" },
    { "FullDiskHasNoRoomForItsBytes", tmpfs, bankSize, bankSize, "fill",
      "saved: 1\nbank.tcb whole\nbank.tcb\nfiller\n" },
    // A second name makes the save write in place, into room the old bank did not hold.
    { "FullDiskUnderAShortBankWithASecondName", tmpfs, 288, 288, "ln bank.tcb second.tcb && fill",
      "saved: 1\nbank.tcb whole\nsecond.tcb whole\nbank.tcb\nfiller\nsecond.tcb\n" },
    { "FullDiskUnderASparseBankWithASecondName", tmpfs, 4096, bankSize, sparseBank,
      "saved: 1\nbank.tcb whole\nsecond.tcb whole\nbank.tcb\nfiller\nsecond.tcb\n" },
    { "FullExt2DiskUnderAShortBankWithASecondName", ext2, 10000, 10000, "ln bank.tcb second.tcb && fill",
      "saved: 1\nbank.tcb whole\nsecond.tcb whole\nbank.tcb\nfiller\nlost+found\nsecond.tcb\n" },
    { "FullExt2DiskUnderASparseBankWithASecondName", ext2, 4096, bankSize, sparseBank,
      "saved: 1\nbank.tcb whole\nsecond.tcb whole\nbank.tcb\nfiller\nlost+found\nsecond.tcb\n" },
    { "RamfsBankWithASecondName", ramfs, 288, 288, "ln bank.tcb second.tcb",
      "saved: 0\nbank.tcb new\nsecond.tcb new\nbank.tcb\nsecond.tcb\n" },
    // A new file takes the name: the old one, still open, keeps the old bytes.
    { "NtfsBankIsReplaced", ntfs, bankSize, bankSize, "exec 3<bank.tcb",
      "saved: 0\nbank.tcb new\nold descriptor whole\nbank.tcb\n" },
    { "FatBankIsReplaced", fat, bankSize, bankSize, "exec 3<bank.tcb",
      "saved: 0\nbank.tcb new\nold descriptor whole\nbank.tcb\n" },
    // FUSE hides a file that a rename replaces under a name of its own while it
    // is open; the save's own hold on the old bank must not leave one there.
    { "NtfsBankLeavesOnlyTheBank", ntfs, bankSize, bankSize, "listRenames",
      "after the rename: bank.tcb\nsaved: 0\nbank.tcb new\nbank.tcb\n" },
    { "FatBankLeavesOnlyTheBank", fat, bankSize, bankSize, "listRenames",
      "after the rename: bank.tcb\nsaved: 0\nbank.tcb new\nbank.tcb\n" },
    // fusefat gives every name a long entry besides its short one: the bank's
    // name and five others take 12 of the root folder's 16 entries, which
    // leaves room for one more long name, the temporary one. A bank that the
    // saver holds open is first moved aside by FUSE, and its name then refused.
    { "FullFat16RootFolderKeepsTheBanksName", fat16RootOf16, bankSize, bankSize, "touch 1 2 3 4 5",
      "saved: 0\nLive Set.tcb new\n1\n2\n3\n4\n5\nLive Set.tcb\n",
      "saved: 1\nLive Set.tcb whole\n1\n2\n3\n4\n5\nLive Set.tcb\n", "Live Set.tcb" },
    // The rename onto a mount point is refused as busy, not for want of permission.
    { "BankIsAMountPoint", tmpfs, bankSize, bankSize, "mount --bind bank.tcb bank.tcb || exit 77",
      "saved: 1\nbank.tcb whole\nbank.tcb\n" },
};
} // namespace

TEST_P (OwnDisk, EveryBankNameHoldsTheOldOrTheNewBankWhole)
{
    const auto oldBank = temp.file ("old.tcb");
    auto content = patternBytes (GetParam().oldBankBytes);
    content.resize (GetParam().oldBankFileBytes);
    writeBytes (oldBank, content);

    const auto output = saveOnItsOwnDisk (oldBank);

    if (! output)
        GTEST_SKIP() << "this machine lets the tests mount no such file system of their own (unshare -m, and the row's "
                        "tmpfs, ext2 on a loop device, ramfs, bind mount, NTFS through ntfs-3g or FAT through fusefat)";

    if (GetParam().orExpected == nullptr)
    {
        EXPECT_EQ (*output, juce::String (GetParam().expected));
    }
    else
    {
        EXPECT_TRUE (*output == GetParam().expected || *output == GetParam().orExpected)
            << *output << "is neither\n" << GetParam().expected << "nor\n" << GetParam().orExpected;
    }
}

INSTANTIATE_TEST_SUITE_P (Library, OwnDisk, testing::ValuesIn (ownDiskCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });
