#include "ConnectedPanel.h"

class LibraryDispatchTest : public ConnectedPanel
{
protected:
    juce::File library() const { return folder.getChildFile ("library"); }

    MainContentComponent& startOnLibrary()
    {
        return startConnected (0, true, library().getFullPathName());
    }

    // Positions in the library list of every item with this text.
    std::vector<int> positionsOf (const juce::String& name) const
    {
        std::vector<int> positions;
        const auto& list = *panel->libraryList.comboBox;
        for (int i = 0; i < list.getNumItems(); ++i)
            if (list.getItemText (i) == name)
                positions.push_back (i);
        return positions;
    }

    void loadMainFromListPosition (int position)
    {
        choose (list (panel->libraryList), position);
        press (panel->loadMainButton);
    }
};

TEST_F (LibraryDispatchTest, SaveIntoAnotherFolderThenLoadMainByName)
{
    auto& mainPanel = startConnected (0);
    const auto saved = makeBank (4);
    mainPanel.bankLibrary.mainBank = saved;
    writeBankFile (library().getChildFile ("Older.tcb"), makeBank (5));
    prompts.queueFileToSave (library().getChildFile ("Mine.tcb"));

    press (mainPanel.saveButton);

    ASSERT_EQ (prompts.dialogs.size(), 1u);
    EXPECT_EQ (prompts.dialogs[0].title, "Select a Lib File To Write");
    EXPECT_EQ (prompts.dialogs[0].pattern, "*.tcb");
    EXPECT_TRUE (prompts.dialogs[0].forSaving);

    auto names = itemTexts (list (mainPanel.libraryList));
    EXPECT_EQ (names[0], "(None)");
    names.remove (0);
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ("Mine", "Older"));
    EXPECT_EQ (selectedText (list (mainPanel.libraryList)), "(None)");
    EXPECT_EQ (readSettingsBytes(), SettingsFileBytes::of ({ deviceInputName, deviceOutputName, 0, library().getFullPathName() }));

    FillDefaultBank (mainPanel.bankLibrary.mainBank);
    loadMainFromListPosition (positionsOf ("Mine").at (0));

    EXPECT_TRUE (sameBank (mainPanel.bankLibrary.mainBank, saved));
    EXPECT_EQ (selectedText (list (mainPanel.mainList)), "  0  B04 P000");
    EXPECT_EQ (mainPanel.nameField.textEditor->getText(), "B04 P000");
    EXPECT_EQ (prompts.dialogs.size(), 1u);
}

struct FailedSaveCase
{
    const char* name;
    const char* chosen; // under the test's folder; nullptr: the dialog is cancelled
};

static void PrintTo (const FailedSaveCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailedSaveTest : public LibraryDispatchTest,
                       public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P (FailedSaveTest, ChangesNothing)
{
    auto& mainPanel = startConnected (0);
    folder.getChildFile ("plain").replaceWithText ("a file, not a folder");
    folder.getChildFile ("Folder.tcb").createDirectory();
    if (GetParam().chosen != nullptr)
        prompts.queueFileToSave (folder.getChildFile (GetParam().chosen));

    press (mainPanel.saveButton);

    EXPECT_EQ (itemTexts (list (mainPanel.libraryList)), juce::StringArray ("(None)"));
    EXPECT_EQ (mainPanel.bankLibrary.libraryFolder, folder);
    EXPECT_FALSE (settingsFile().exists());
    EXPECT_TRUE (prompts.overwriteQuestions.empty()) << "nothing could have been overwritten";

    // A cancel is the user's own choice; a save that failed must be told.
    if (GetParam().chosen == nullptr)
    {
        EXPECT_TRUE (prompts.messages.empty());
    }
    else
    {
        EXPECT_TRUE (prompts.showedOnly ("Error", "Cannot Save Bank File"));
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, FailedSaveTest,
                          ::testing::Values (FailedSaveCase { "Cancelled", nullptr },
                                             FailedSaveCase { "Unwritable", "plain/Bank.tcb" },
                                             FailedSaveCase { "AFolder", "Folder.tcb" }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// The name as typed in the save dialog, and the file that must hold the bank.
struct BankFileNameCase
{
    const char* typed;
    const char* saved;
};

static void PrintTo (const BankFileNameCase& c, std::ostream* os) { *os << c.typed; }

class BankFileNameTest : public LibraryDispatchTest,
                     public ::testing::WithParamInterface<BankFileNameCase> {};

TEST_P (BankFileNameTest, BankFileAlwaysEndsInItsExtension)
{
    auto& mainPanel = startConnected (0);
    mainPanel.bankLibrary.mainBank = makeBank (6);
    library().createDirectory();
    prompts.queueFileToSave (library().getChildFile (GetParam().typed));

    press (mainPanel.saveButton);

    const auto saved = library().getChildFile (GetParam().saved);
    VelmoraBank onDisk {};
    mainPanel.bankLibrary.LoadLibraryBank (saved, onDisk);
    EXPECT_EQ (saved.getSize(), (juce::int64) sizeof (VelmoraBank));
    EXPECT_TRUE (sameBank (onDisk, makeBank (6)));
    EXPECT_EQ (library().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
    EXPECT_TRUE (prompts.overwriteQuestions.empty());
    EXPECT_TRUE (prompts.messages.empty());
    EXPECT_EQ (mainPanel.bankLibrary.libraryFolder, library());
    EXPECT_EQ (itemTexts (list (mainPanel.libraryList)),
               juce::StringArray ("(None)", saved.getFileNameWithoutExtension())) << "every saved bank is listed";
}

INSTANTIATE_TEST_SUITE_P (Names, BankFileNameTest,
                          ::testing::Values (BankFileNameCase { "Edited", "Edited.tcb" },
                                             BankFileNameCase { "Edited.tcb", "Edited.tcb" },
                                             BankFileNameCase { "Edited.TCB", "Edited.TCB.tcb" },
                                             BankFileNameCase { "live.old", "live.old.tcb" },
                                             BankFileNameCase { "Edited.tcb.bak", "Edited.tcb.bak.tcb" }),
                          [] (const auto& caseInfo)
                          {
                              return juce::String (caseInfo.param.typed).replaceCharacter ('.', '_').toStdString();
                          });

TEST_F (LibraryDispatchTest, BankNamedWithoutExtensionIsListedAfterItsSave)
{
    auto& mainPanel = startConnected (0);
    library().createDirectory();
    prompts.queueFileToSave (library().getChildFile ("Edited"));

    press (mainPanel.saveButton);

    EXPECT_EQ (itemTexts (list (mainPanel.libraryList)), juce::StringArray ("(None)", "Edited"));
}

// The question is asked once, by the program, about the file that the save
// writes, and only when that file exists: the dialog knows nothing of the
// extension that the program may add.
struct ExistingFileCase
{
    const char* name;
    const char* chosen;
    std::vector<const char*> existing;
    const char* written;
    bool asked;
};

static void PrintTo (const ExistingFileCase& c, std::ostream* os) { *os << c.name; }

class ExistingFileTest : public LibraryDispatchTest,
                         public ::testing::WithParamInterface<std::tuple<ExistingFileCase, bool>>
{
protected:
    const ExistingFileCase& row() const { return std::get<0> (GetParam()); }
    bool overwrite() const { return std::get<1> (GetParam()); }

    VelmoraBank bankIn (const char* name)
    {
        VelmoraBank onDisk {};
        panel->bankLibrary.LoadLibraryBank (library().getChildFile (name), onDisk);
        return onDisk;
    }
};

TEST_P (ExistingFileTest, IsAskedAboutOnceAndReplacedOnlyWhenTheUserAgrees)
{
    auto& mainPanel = startConnected (0);
    for (const auto* name : row().existing)
        writeBankFile (library().getChildFile (name), makeBank (7));
    mainPanel.bankLibrary.mainBank = makeBank (8);
    prompts.queueFileToSave (library().getChildFile (row().chosen));
    prompts.queueOverwriteAnswer (overwrite());

    press (mainPanel.saveButton);

    const bool written = overwrite() || ! row().asked;
    ASSERT_EQ (prompts.overwriteQuestions.size(), row().asked ? 1u : 0u);
    if (row().asked)
    {
        EXPECT_EQ (prompts.overwriteQuestions[0], library().getChildFile (row().written));
    }
    EXPECT_TRUE (sameBank (bankIn (row().written), makeBank (written ? 8 : 7)));
    for (const auto* name : row().existing)
    {
        if (juce::String (name) != row().written)
        {
            EXPECT_TRUE (sameBank (bankIn (name), makeBank (7))) << name << " is not the file that is written";
        }
    }
    EXPECT_EQ (library().getNumberOfChildFiles (juce::File::findFilesAndDirectories),
               (int) row().existing.size() + (row().asked ? 0 : 1));
    EXPECT_EQ (settingsFile().exists(), written);
    EXPECT_EQ (mainPanel.bankLibrary.libraryFolder, written ? library() : folder);
    EXPECT_TRUE (prompts.messages.empty());
}

static const ExistingFileCase existingFileCases[] = {
    { "ChosenWithoutExtension", "Edited", { "Edited.tcb" }, "Edited.tcb", true },
    { "ChosenWithExtension", "Band.tcb", { "Band.tcb" }, "Band.tcb", true },
    { "ChosenWithOtherCaseExtension", "Upper.TCB", { "Upper.TCB" }, "Upper.TCB.tcb", false },
    { "ChosenWithOtherCaseExtensionBesideItsBank", "Upper.TCB", { "Upper.TCB", "Upper.TCB.tcb" }, "Upper.TCB.tcb", true },
};

INSTANTIATE_TEST_SUITE_P (Answers, ExistingFileTest,
                          ::testing::Combine (::testing::ValuesIn (existingFileCases), ::testing::Bool()),
                          [] (const auto& caseInfo)
                          {
                              return std::string (std::get<0> (caseInfo.param).name)
                                   + (std::get<1> (caseInfo.param) ? "Overwrite" : "Cancel");
                          });

// Each listed item loads the file that the listing found for it, wherever it lies.
TEST_F (LibraryDispatchTest, ListedNamesLoadTheirOwnFiles)
{
    const auto top = makeBank (1), nested = makeBank (2), onlyNested = makeBank (3);
    writeBankFile (library().getChildFile ("A.tcb"), top);
    writeBankFile (library().getChildFile ("sub/A.tcb"), nested);
    writeBankFile (library().getChildFile ("sub/B.tcb"), onlyNested);
    auto& mainPanel = startOnLibrary();

    const auto itemsA = positionsOf ("A");
    ASSERT_EQ (itemsA.size(), 2u);
    ASSERT_EQ (positionsOf ("B").size(), 1u);

    loadMainFromListPosition (positionsOf ("B")[0]);
    EXPECT_TRUE (sameBank (mainPanel.bankLibrary.mainBank, onlyNested));

    loadMainFromListPosition (itemsA[0]);
    const auto firstA = mainPanel.bankLibrary.mainBank;
    loadMainFromListPosition (itemsA[1]);
    const auto secondA = mainPanel.bankLibrary.mainBank;

    EXPECT_TRUE ((sameBank (firstA, top) && sameBank (secondA, nested))
                 || (sameBank (firstA, nested) && sameBank (secondA, top)));
    EXPECT_TRUE (prompts.dialogs.empty());
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (LibraryDispatchTest, NoneWithCancelledDialogKeepsTheBankAndReloadsTheEditor)
{
    auto& mainPanel = startConnected (0);
    mainPanel.bankLibrary.mainBank.patches[3].name = { 'K', 'e', 'p', 't' };
    mainPanel.mainList.LoadPatchList (&mainPanel.bankLibrary.mainBank);
    choose (list (mainPanel.mainList), 3);
    choose (list (mainPanel.slotList), 5);
    const auto before = mainPanel.bankLibrary.mainBank;
    const auto itemsBefore = itemTexts (list (mainPanel.mainList));
    listChanges.clear();

    press (mainPanel.loadMainButton);

    ASSERT_EQ (prompts.dialogs.size(), 1u);
    EXPECT_EQ (prompts.dialogs[0].title, "Select a Lib File To Open");
    EXPECT_EQ (prompts.dialogs[0].pattern, "*.tcb");
    EXPECT_FALSE (prompts.dialogs[0].forSaving);
    EXPECT_TRUE (sameBank (mainPanel.bankLibrary.mainBank, before));
    EXPECT_EQ (itemTexts (list (mainPanel.mainList)), itemsBefore);
    EXPECT_EQ (countChangesOf (list (mainPanel.mainList)), 1);
    EXPECT_EQ (list (mainPanel.mainList).getSelectedItemIndex(), 3);
    EXPECT_EQ (list (mainPanel.slotList).getSelectedItemIndex(), 0);
    EXPECT_EQ (mainPanel.nameField.textEditor->getText(), "Kept");
}

// Exactly "(None)" asks for a file, also when a bank file carries that name.
TEST_F (LibraryDispatchTest, NoneAsksForTheFileToLoad)
{
    const auto chosen = makeBank (6);
    writeBankFile (folder.getChildFile ("elsewhere/Chosen.tcb"), chosen);
    writeBankFile (library().getChildFile ("(None).tcb"), makeBank (7));
    auto& mainPanel = startOnLibrary();

    const auto itemsNone = positionsOf ("(None)");
    ASSERT_EQ (itemsNone.size(), 2u);

    for (auto position : itemsNone)
    {
        FillDefaultBank (mainPanel.bankLibrary.mainBank);
        prompts.queueFileToOpen (folder.getChildFile ("elsewhere/Chosen.tcb"));

        loadMainFromListPosition (position);

        EXPECT_TRUE (sameBank (mainPanel.bankLibrary.mainBank, chosen));
    }

    EXPECT_EQ (prompts.dialogs.size(), 2u);
}

TEST_F (LibraryDispatchTest, LoadCopyThenCopyIntoTheMainPatch)
{
    const auto copySource = makeBank (8);
    writeBankFile (library().getChildFile ("Source.tcb"), copySource);
    auto& mainPanel = startOnLibrary();
    choose (list (mainPanel.libraryList), positionsOf ("Source").at (0));

    press (mainPanel.loadCopyButton);

    const auto& copyList = list (mainPanel.copyList);
    ASSERT_EQ (copyList.getNumItems(), 128);
    EXPECT_EQ (copyList.getItemText (3), "  3  B08 P003");
    EXPECT_EQ (copyList.getSelectedItemIndex(), -1);
    EXPECT_TRUE (sameBank (mainPanel.bankLibrary.copyBank, copySource));

    // Nothing chosen in the Copy list yet: nothing to copy.
    const auto mainBefore = mainPanel.bankLibrary.mainBank;
    press (mainPanel.copyButton);
    EXPECT_TRUE (sameBank (mainPanel.bankLibrary.mainBank, mainBefore));

    choose (list (mainPanel.copyList), 3);
    choose (list (mainPanel.mainList), 10);
    choose (list (mainPanel.slotList), 6);
    press (mainPanel.copyButton);

    EXPECT_TRUE (samePatch (mainPanel.bankLibrary.mainBank.patches[10], copySource.patches[3]));
    EXPECT_TRUE (samePatch (mainPanel.bankLibrary.mainBank.patches[9], mainBefore.patches[9]));
    EXPECT_EQ (selectedText (list (mainPanel.mainList)), " 10  B08 P003");
    EXPECT_EQ (mainPanel.nameField.textEditor->getText(), "B08 P003");
    EXPECT_EQ (list (mainPanel.slotList).getSelectedItemIndex(), 0);
    EXPECT_EQ (list (mainPanel.copyList).getSelectedItemIndex(), 3);
    EXPECT_TRUE (sameBank (mainPanel.bankLibrary.copyBank, copySource));
}
