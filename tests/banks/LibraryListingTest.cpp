#include "BankTestSupport.h"
#include "support/FileSystemEntries.h"

namespace
{
// The platform's listing order is not sorted, so names are compared as sets.
juce::StringArray sorted (juce::StringArray names)
{
    names.sort (false);
    return names;
}

class LibraryListing : public testing::Test
{
protected:
    TempFolder temp;
    BankLibrary library { temp.folder };

    void createFiles (const std::vector<const char*>& paths)
    {
        for (auto* path : paths)
            writeBytes (temp.file (path), Bytes (288, 1));
    }

    // The files behind the names must be the very files found, name for name.
    void expectFilesMatchNames (const juce::StringArray& names)
    {
        ASSERT_EQ (library.listedBankFiles.size(), names.size());

        for (int i = 0; i < names.size(); ++i)
        {
            const auto file = library.getListedBankFile (i);
            EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
            EXPECT_TRUE (file.isAChildOf (temp.folder)) << file.getFullPathName();
            EXPECT_EQ (file.getFileNameWithoutExtension(), names[i]);
        }
    }
};

struct ListingCase
{
    const char* description;
    std::vector<const char*> files;
    std::vector<const char*> expectedNames;
};

void PrintTo (const ListingCase& c, std::ostream* out)
{
    *out << c.description;
}

class ListingCases : public LibraryListing, public testing::WithParamInterface<ListingCase> {};

const ListingCase listingCases[] = {
    { "Empty", {}, {} },
    { "OneBank", { "A.tcb" }, { "A" } },
    { "DottedName", { "live.old.tcb" }, { "live.old" } },
    { "HiddenFile", { "._A.tcb" }, { "._A" } },
    { "HiddenFolder", { ".hidden/H.tcb" }, { "H" } },
    { "Subfolder", { "sub/B.tcb", "sub/deeper/C.tcb" }, { "B", "C" } },
    { "SameNameTwice", { "A.tcb", "sub/A.tcb" }, { "A", "A" } },
    { "FolderNamedLikeABank", { "D.tcb/E.tcb" }, { "E" } },
    { "OtherFiles", { "notes.txt", "A.tcb.bak", "tcb", "sub/x.tcs" }, {} },
    { "SaveLeftByAKilledSave", { "A.tcb.saving" }, {} },
};
} // namespace

TEST_P (ListingCases, ListsEveryBankFileByNameWithItsFile)
{
    createFiles (GetParam().files);

    const auto names = library.ReloadBankList();

    const auto& expected = GetParam().expectedNames;
    EXPECT_EQ (sorted (names), sorted (juce::StringArray (expected.data(), (int) expected.size())));
    expectFilesMatchNames (names);
}

INSTANTIATE_TEST_SUITE_P (Library, ListingCases, testing::ValuesIn (listingCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.description); });

TEST_F (LibraryListing, SameNamesKeepTheirOwnFiles)
{
    createFiles ({ "A.tcb", "sub/A.tcb" });

    library.ReloadBankList();

    EXPECT_NE (library.getListedBankFile (0), library.getListedBankFile (1));
}

TEST_F (LibraryListing, PositionsOutsideTheListingHaveNoFile)
{
    createFiles ({ "A.tcb" });
    library.ReloadBankList();

    for (int index : { -1, 1, 1000 })
        EXPECT_EQ (library.getListedBankFile (index), juce::File()) << index;
}

TEST_F (LibraryListing, ANewListingReplacesTheFilesOfTheLast)
{
    createFiles ({ "A.tcb", "B.tcb" });
    library.ReloadBankList();
    temp.file ("A.tcb").deleteFile();

    const auto names = library.ReloadBankList();

    EXPECT_EQ (names, juce::StringArray ("B"));
    expectFilesMatchNames (names);
}

TEST_F (LibraryListing, SubfolderBanksComeTogetherWhereItsEntryIsMet)
{
    createFiles ({ "top1.tcb", "top2.tcb", "top3.tcb",
                   "one/a.tcb", "one/b.tcb", "one/c.tcb", "one/deep/d.tcb",
                   "two/e.tcb", "two/f.tcb", "two/g.tcb" });

    library.ReloadBankList();

    // Depth first: the files under one folder form a single unbroken run.
    for (auto* folder : { "one", "two" })
    {
        const auto sub = temp.folder.getChildFile (folder);
        int first = -1, last = -1, count = 0;

        for (int i = 0; i < library.listedBankFiles.size(); ++i)
        {
            if (library.getListedBankFile (i).isAChildOf (sub))
            {
                if (first < 0)
                    first = i;
                last = i;
                ++count;
            }
        }

        EXPECT_EQ (last - first + 1, count) << folder;
    }
}

TEST_F (LibraryListing, FolderThatCannotBeListedGivesNothing)
{
    createFiles ({ "plain.tcb" });

    for (const auto& folder : { temp.folder.getChildFile ("missing"), temp.file ("plain.tcb"), juce::File() })
    {
        library.libraryFolder = folder;
        EXPECT_TRUE (library.ReloadBankList().isEmpty()) << folder.getFullPathName();
        EXPECT_TRUE (library.listedBankFiles.isEmpty());
    }
}

TEST_F (LibraryListing, LinksBackIntoTheTreeEndTheWalk)
{
    createFiles ({ "A.tcb", "sub/B.tcb" });
    ASSERT_TRUE (juce::File::createSymbolicLink (temp.file ("sub/toRoot"), temp.folder.getFullPathName(), true));
    ASSERT_TRUE (juce::File::createSymbolicLink (temp.file ("sub/toItself"), ".", true));
    ASSERT_TRUE (juce::File::createSymbolicLink (temp.file ("sub/toParent"), "..", true));

    const auto names = library.ReloadBankList();

    EXPECT_EQ (sorted (names), juce::StringArray ("A", "B"));
    expectFilesMatchNames (names);
}

TEST_F (LibraryListing, LinkedFoldersAreNotDescendedButLinkedFilesAreListed)
{
    TempFolder elsewhere;
    writeBytes (elsewhere.file ("C.tcb"), Bytes (288, 1));
    createFiles ({ "A.tcb" });
    ASSERT_TRUE (juce::File::createSymbolicLink (temp.file ("linkedFolder"), elsewhere.folder.getFullPathName(), true));
    ASSERT_TRUE (juce::File::createSymbolicLink (temp.file ("linked.tcb"), elsewhere.file ("C.tcb").getFullPathName(), true));

    EXPECT_EQ (sorted (library.ReloadBankList()), juce::StringArray ("A", "linked"));
}

// A pipe is listed like any file, and loading it by its listed name neither
// waits for a writer nor changes the bank.
TEST_F (LibraryListing, APipeIsListedButLoadsNothing)
{
    ASSERT_TRUE (FileSystemEntries::makeNamedPipe (temp.file ("Pipe.tcb")));
    const auto bankBefore = bankBytes (library.mainBank);

    ASSERT_EQ (library.ReloadBankList(), juce::StringArray ("Pipe"));
    const auto file = library.getListedBankFile (0);

    EXPECT_TRUE (FileSystemEntries::returnsWithoutAWriter (file, [&] { library.LoadLibraryBank (file, library.mainBank); }))
        << "the load waited for a writer";
    EXPECT_EQ (bankBytes (library.mainBank), bankBefore);
}
