#include "BankTestSupport.h"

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

TEST_F (LibraryFiles, UnreadableSourcesChangeNothing)
{
    temp.file ("folder.tcb").createDirectory();

    for (const auto& file : { temp.file ("missing.tcb"), temp.file ("folder.tcb") })
    {
        library.LoadLibraryBank (file, library.mainBank);
        EXPECT_EQ (bankBytes (library.mainBank), defaultBank()) << file.getFullPathName();
    }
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
    size_t fileSizeLimit; // 0: none
};

void PrintTo (const FailedSaveCase& c, std::ostream* out)
{
    *out << c.description;
}

class FailedSaves : public LibraryFiles, public testing::WithParamInterface<FailedSaveCase> {};

// Each one fails for root as well: permission bits alone would not.
const FailedSaveCase failedSaveCases[] = {
    { "ParentIsARegularFile", "old.tcb/new.tcb", 0 },
    { "ParentFolderIsMissing", "missing/new.tcb", 0 },
    { "TargetIsAFolder", "folder.tcb", 0 },
    { "DiskFillsUpDuringTheWrite", "old.tcb", 1000 },
};
} // namespace

TEST_P (FailedSaves, ReportFailureAndKeepTheOldFileAndFolder)
{
    const auto oldContent = patternBytes (40000);
    writeBytes (temp.file ("old.tcb"), oldContent);
    writeBytes (temp.file ("folder.tcb/inside.tcb"), oldContent);
    const auto folderBefore = library.libraryFolder = temp.folder.getChildFile ("library");
    const auto entriesBefore = temp.folder.findChildFiles (juce::File::findFilesAndDirectories, true);

    bool saved = true;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (GetParam().fileSizeLimit > 0)
            limit = std::make_unique<FileSizeLimit> (GetParam().fileSizeLimit);

        saved = library.SaveLibraryBank (temp.folder.getChildFile (GetParam().target));
    }

    EXPECT_FALSE (saved);
    EXPECT_EQ (library.libraryFolder, folderBefore);
    EXPECT_EQ (readBytes (temp.file ("old.tcb")), oldContent);
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), entriesBefore.size())
        << "nothing is left behind";
}

INSTANTIATE_TEST_SUITE_P (Library, FailedSaves, testing::ValuesIn (failedSaveCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });
