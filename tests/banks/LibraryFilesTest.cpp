#include "BankTestSupport.h"
#include "FolderSnapshot.h"
#include "OrdinaryUser.h"
#include "support/FileSystemEntries.h"

namespace
{
constexpr size_t bankSize = sizeof (VelmoraBank);

class LibraryFiles : public testing::Test
{
protected:
    TempFolder temp;
    BankLibrary library { temp.folder };

    Bytes defaultBank() const
    {
        VelmoraBank bank {};
        FillDefaultBank (bank);
        return bankBytes (bank);
    }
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

    auto expected = defaultBank();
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
    EXPECT_EQ (bankBytes (library.mainBank), defaultBank());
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
        EXPECT_EQ (bankBytes (library.mainBank), defaultBank()) << file.getFullPathName();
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

    EXPECT_EQ (bankBytes (library.mainBank), defaultBank());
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

    EXPECT_EQ (readBytes (target), defaultBank());
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left";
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
    { "DiskFillsUpDuringTheWrite", "old.tcb", 1000, false },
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
class SavesThroughLinks : public LibraryFiles
{
protected:
    // link.tcb -> links/hop.tcb -> ../banks/real.tcb, each relative to its own folder.
    void SetUp() override
    {
        ASSERT_TRUE (FileSystemEntries::makeLink (temp.file ("link.tcb"), "links/hop.tcb"));
        ASSERT_TRUE (FileSystemEntries::makeLink (temp.file ("links/hop.tcb"), "../banks/real.tcb"));
        temp.file ("banks/real.tcb").getParentDirectory().createDirectory();
    }

    void expectWrittenThroughAndLinksKept()
    {
        EXPECT_EQ (readBytes (temp.file ("banks/real.tcb")), defaultBank());
        EXPECT_TRUE (FileSystemEntries::isLink (temp.file ("link.tcb")));
        EXPECT_TRUE (FileSystemEntries::isLink (temp.file ("links/hop.tcb")));
        EXPECT_EQ (snapshotOf (temp.folder).size(), 5u) << "no temporary file is left";
    }
};
} // namespace

TEST_F (SavesThroughLinks, ReplaceTheLinkedBankAndKeepTheLinks)
{
    writeBytes (temp.file ("banks/real.tcb"), patternBytes (40000));

    ASSERT_TRUE (library.SaveLibraryBank (temp.file ("link.tcb")));

    expectWrittenThroughAndLinksKept();
    EXPECT_EQ (library.libraryFolder, temp.folder) << "the folder of the name the user gave";
}

TEST_F (SavesThroughLinks, CreateTheBankADanglingLinkNames)
{
    ASSERT_TRUE (library.SaveLibraryBank (temp.file ("link.tcb")));

    expectWrittenThroughAndLinksKept();
}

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
    EXPECT_EQ (readBytes (target), defaultBank());
    EXPECT_EQ (FileSystemEntries::modeOf (target), GetParam().expectedMode);
}

INSTANTIATE_TEST_SUITE_P (Library, SavedModes, testing::ValuesIn (modeCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });

namespace
{
struct InPlaceCase
{
    const char* description;
    int folderMode;
};

void PrintTo (const InPlaceCase& c, std::ostream* out)
{
    *out << c.description;
}

// The folder refuses the replacement, but the bank itself can be written.
class InPlaceSaves : public LibraryFiles, public testing::WithParamInterface<InPlaceCase> {};

const InPlaceCase inPlaceCases[] = {
    { "ReadOnlyFolder", 0555 },                   // no temporary file can be made beside the bank
    { "StickyFolderOfAnotherUser", 01777 },       // the bank of another user cannot be replaced there
};
} // namespace

TEST_P (InPlaceSaves, AWritableBankIsSavedInPlaceByAnOrdinaryUser)
{
    OrdinaryUser::SharedFolder shared;
    ASSERT_TRUE (shared.isReady());
    const auto target = shared.file ("folder/bank.tcb");
    writeBytes (target, patternBytes (40000));
    ASSERT_TRUE (FileSystemEntries::setMode (target, 0666));
    ASSERT_TRUE (FileSystemEntries::setMode (target.getParentDirectory(), GetParam().folderMode));

    EXPECT_EQ (shared.saveBank (target), 0);

    EXPECT_EQ (readBytes (target), defaultBank());
    EXPECT_EQ (FileSystemEntries::modeOf (target), 0666);
    EXPECT_EQ (snapshotOf (target.getParentDirectory()).size(), 1u) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P (Library, InPlaceSaves, testing::ValuesIn (inPlaceCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });
