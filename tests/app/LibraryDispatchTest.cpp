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
    auto& panel = startConnected (0);
    const auto saved = makeBank (4);
    panel.bankLibrary.mainBank = saved;
    writeBankFile (library().getChildFile ("Older.tcb"), makeBank (5));
    prompts.queueFileToSave (library().getChildFile ("Mine.tcb"));

    press (panel.saveButton);

    ASSERT_EQ (prompts.dialogs.size(), 1u);
    EXPECT_EQ (prompts.dialogs[0].title, "Select a Lib File To Write");
    EXPECT_EQ (prompts.dialogs[0].pattern, "*.tcb");
    EXPECT_TRUE (prompts.dialogs[0].forSaving);

    auto names = itemTexts (list (panel.libraryList));
    EXPECT_EQ (names[0], "(None)");
    names.remove (0);
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ("Mine", "Older"));
    EXPECT_EQ (selectedText (list (panel.libraryList)), "(None)");
    EXPECT_EQ (readSettingsBytes(), SettingsFileBytes::of ({ deviceInputName, deviceOutputName, 0, library().getFullPathName() }));

    FillDefaultBank (panel.bankLibrary.mainBank);
    loadMainFromListPosition (positionsOf ("Mine").at (0));

    EXPECT_TRUE (sameBank (panel.bankLibrary.mainBank, saved));
    EXPECT_EQ (selectedText (list (panel.mainList)), "  0  B04 P000");
    EXPECT_EQ (panel.nameField.textEditor->getText(), "B04 P000");
    EXPECT_EQ (prompts.dialogs.size(), 1u);
}

struct FailedSaveCase
{
    const char* name;
    bool cancel;
};

class FailedSaveTest : public LibraryDispatchTest,
                       public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P (FailedSaveTest, ChangesNothing)
{
    auto& panel = startConnected (0);
    const auto notAFolder = folder.getChildFile ("plain");
    notAFolder.replaceWithText ("a file, not a folder");
    if (! GetParam().cancel)
        prompts.queueFileToSave (notAFolder.getChildFile ("Bank.tcb"));

    press (panel.saveButton);

    EXPECT_EQ (itemTexts (list (panel.libraryList)), juce::StringArray ("(None)"));
    EXPECT_EQ (panel.bankLibrary.libraryFolder, folder);
    EXPECT_FALSE (settingsFile().exists());

    // A cancel is the user's own choice; a save that failed must be told.
    if (GetParam().cancel)
    {
        EXPECT_TRUE (prompts.messages.empty());
    }
    else
    {
        ASSERT_EQ (prompts.messages.size(), 1u);
        EXPECT_EQ (prompts.messages[0].title, "Error");
        EXPECT_EQ (prompts.messages[0].text, "Cannot Save Bank File");
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, FailedSaveTest,
                          ::testing::Values (FailedSaveCase { "Cancelled", true }, FailedSaveCase { "Unwritable", false }),
                          [] (const auto& info) { return std::string (info.param.name); });

// The name as typed in the save dialog, and the file that must hold the bank.
struct BankFileNameCase
{
    const char* typed;
    const char* saved;
};

void PrintTo (const BankFileNameCase& c, std::ostream* os) { *os << c.typed; }

class BankFileNameTest : public LibraryDispatchTest,
                     public ::testing::WithParamInterface<BankFileNameCase> {};

TEST_P (BankFileNameTest, BankFileAlwaysEndsInItsExtension)
{
    auto& panel = startConnected (0);
    panel.bankLibrary.mainBank = makeBank (6);
    library().createDirectory();
    prompts.queueFileToSave (library().getChildFile (GetParam().typed));

    press (panel.saveButton);

    const auto saved = library().getChildFile (GetParam().saved);
    VelmoraBank onDisk {};
    panel.bankLibrary.LoadLibraryBank (saved, onDisk);
    EXPECT_EQ (saved.getSize(), (juce::int64) sizeof (VelmoraBank));
    EXPECT_TRUE (sameBank (onDisk, makeBank (6)));
    EXPECT_EQ (library().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
    EXPECT_TRUE (prompts.overwriteQuestions.empty());
    EXPECT_TRUE (prompts.messages.empty());
    EXPECT_EQ (panel.bankLibrary.libraryFolder, library());
}

INSTANTIATE_TEST_SUITE_P (Names, BankFileNameTest,
                          ::testing::Values (BankFileNameCase { "Edited", "Edited.tcb" },
                                             BankFileNameCase { "Edited.tcb", "Edited.tcb" },
                                             BankFileNameCase { "Edited.TCB", "Edited.TCB" },
                                             BankFileNameCase { "live.old", "live.old.tcb" },
                                             BankFileNameCase { "Edited.tcb.bak", "Edited.tcb.bak.tcb" }),
                          [] (const auto& info)
                          {
                              return juce::String (info.param.typed).replaceCharacter ('.', '_').toStdString();
                          });

TEST_F (LibraryDispatchTest, BankNamedWithoutExtensionIsListedAfterItsSave)
{
    auto& panel = startConnected (0);
    library().createDirectory();
    prompts.queueFileToSave (library().getChildFile ("Edited"));

    press (panel.saveButton);

    EXPECT_EQ (itemTexts (list (panel.libraryList)), juce::StringArray ("(None)", "Edited"));
}

// The dialog asked about "Edited", which did not exist; "Edited.tcb" does, and
// is replaced only when the user says so.
struct ExistingBankCase
{
    const char* name;
    bool overwrite;
};

void PrintTo (const ExistingBankCase& c, std::ostream* os) { *os << c.name; }

class ExistingBankTest : public LibraryDispatchTest,
                         public ::testing::WithParamInterface<ExistingBankCase> {};

TEST_P (ExistingBankTest, IsReplacedOnlyWhenTheUserAgrees)
{
    auto& panel = startConnected (0);
    const auto existing = library().getChildFile ("Edited.tcb");
    writeBankFile (existing, makeBank (7));
    panel.bankLibrary.mainBank = makeBank (8);
    prompts.queueFileToSave (library().getChildFile ("Edited"));
    prompts.queueOverwriteAnswer (GetParam().overwrite);

    press (panel.saveButton);

    ASSERT_EQ (prompts.overwriteQuestions.size(), 1u);
    EXPECT_EQ (prompts.overwriteQuestions[0], existing);
    VelmoraBank onDisk {};
    panel.bankLibrary.LoadLibraryBank (existing, onDisk);
    EXPECT_TRUE (sameBank (onDisk, makeBank (GetParam().overwrite ? 8 : 7)));
    EXPECT_FALSE (library().getChildFile ("Edited").exists());
    EXPECT_EQ (settingsFile().exists(), GetParam().overwrite);
    EXPECT_EQ (panel.bankLibrary.libraryFolder, GetParam().overwrite ? library() : folder);
    EXPECT_TRUE (prompts.messages.empty());
}

INSTANTIATE_TEST_SUITE_P (Answers, ExistingBankTest,
                          ::testing::Values (ExistingBankCase { "Overwrite", true }, ExistingBankCase { "Cancel", false }),
                          [] (const auto& info) { return std::string (info.param.name); });

// The dialog itself asked before it gave a name that exists; asking again would ask twice.
TEST_F (LibraryDispatchTest, ExistingBankChosenWithItsExtensionIsNotAskedAgain)
{
    auto& panel = startConnected (0);
    writeBankFile (library().getChildFile ("Edited.tcb"), makeBank (7));
    panel.bankLibrary.mainBank = makeBank (8);
    prompts.queueFileToSave (library().getChildFile ("Edited.tcb"));

    press (panel.saveButton);

    EXPECT_TRUE (prompts.overwriteQuestions.empty());
    VelmoraBank onDisk {};
    panel.bankLibrary.LoadLibraryBank (library().getChildFile ("Edited.tcb"), onDisk);
    EXPECT_TRUE (sameBank (onDisk, makeBank (8)));
}

// Each listed item loads the file that the listing found for it, wherever it lies.
TEST_F (LibraryDispatchTest, ListedNamesLoadTheirOwnFiles)
{
    const auto top = makeBank (1), nested = makeBank (2), onlyNested = makeBank (3);
    writeBankFile (library().getChildFile ("A.tcb"), top);
    writeBankFile (library().getChildFile ("sub/A.tcb"), nested);
    writeBankFile (library().getChildFile ("sub/B.tcb"), onlyNested);
    auto& panel = startOnLibrary();

    const auto itemsA = positionsOf ("A");
    ASSERT_EQ (itemsA.size(), 2u);
    ASSERT_EQ (positionsOf ("B").size(), 1u);

    loadMainFromListPosition (positionsOf ("B")[0]);
    EXPECT_TRUE (sameBank (panel.bankLibrary.mainBank, onlyNested));

    loadMainFromListPosition (itemsA[0]);
    const auto firstA = panel.bankLibrary.mainBank;
    loadMainFromListPosition (itemsA[1]);
    const auto secondA = panel.bankLibrary.mainBank;

    EXPECT_TRUE ((sameBank (firstA, top) && sameBank (secondA, nested))
                 || (sameBank (firstA, nested) && sameBank (secondA, top)));
    EXPECT_TRUE (prompts.dialogs.empty());
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (LibraryDispatchTest, NoneWithCancelledDialogKeepsTheBankAndReloadsTheEditor)
{
    auto& panel = startConnected (0);
    panel.bankLibrary.mainBank.patches[3].name = { 'K', 'e', 'p', 't' };
    panel.mainList.LoadPatchList (&panel.bankLibrary.mainBank);
    choose (list (panel.mainList), 3);
    choose (list (panel.slotList), 5);
    const auto before = panel.bankLibrary.mainBank;
    const auto itemsBefore = itemTexts (list (panel.mainList));
    listChanges.clear();

    press (panel.loadMainButton);

    ASSERT_EQ (prompts.dialogs.size(), 1u);
    EXPECT_EQ (prompts.dialogs[0].title, "Select a Lib File To Open");
    EXPECT_EQ (prompts.dialogs[0].pattern, "*.tcb");
    EXPECT_FALSE (prompts.dialogs[0].forSaving);
    EXPECT_TRUE (sameBank (panel.bankLibrary.mainBank, before));
    EXPECT_EQ (itemTexts (list (panel.mainList)), itemsBefore);
    EXPECT_EQ (countChangesOf (list (panel.mainList)), 1);
    EXPECT_EQ (list (panel.mainList).getSelectedItemIndex(), 3);
    EXPECT_EQ (list (panel.slotList).getSelectedItemIndex(), 0);
    EXPECT_EQ (panel.nameField.textEditor->getText(), "Kept");
}

// Exactly "(None)" asks for a file, also when a bank file carries that name.
TEST_F (LibraryDispatchTest, NoneAsksForTheFileToLoad)
{
    const auto chosen = makeBank (6);
    writeBankFile (folder.getChildFile ("elsewhere/Chosen.tcb"), chosen);
    writeBankFile (library().getChildFile ("(None).tcb"), makeBank (7));
    auto& panel = startOnLibrary();

    const auto itemsNone = positionsOf ("(None)");
    ASSERT_EQ (itemsNone.size(), 2u);

    for (auto position : itemsNone)
    {
        FillDefaultBank (panel.bankLibrary.mainBank);
        prompts.queueFileToOpen (folder.getChildFile ("elsewhere/Chosen.tcb"));

        loadMainFromListPosition (position);

        EXPECT_TRUE (sameBank (panel.bankLibrary.mainBank, chosen));
    }

    EXPECT_EQ (prompts.dialogs.size(), 2u);
}

TEST_F (LibraryDispatchTest, LoadCopyThenCopyIntoTheMainPatch)
{
    const auto copySource = makeBank (8);
    writeBankFile (library().getChildFile ("Source.tcb"), copySource);
    auto& panel = startOnLibrary();
    choose (list (panel.libraryList), positionsOf ("Source").at (0));

    press (panel.loadCopyButton);

    const auto& copyList = list (panel.copyList);
    ASSERT_EQ (copyList.getNumItems(), 128);
    EXPECT_EQ (copyList.getItemText (3), "  3  B08 P003");
    EXPECT_EQ (copyList.getSelectedItemIndex(), -1);
    EXPECT_TRUE (sameBank (panel.bankLibrary.copyBank, copySource));

    // Nothing chosen in the Copy list yet: nothing to copy.
    const auto mainBefore = panel.bankLibrary.mainBank;
    press (panel.copyButton);
    EXPECT_TRUE (sameBank (panel.bankLibrary.mainBank, mainBefore));

    choose (list (panel.copyList), 3);
    choose (list (panel.mainList), 10);
    choose (list (panel.slotList), 6);
    press (panel.copyButton);

    EXPECT_TRUE (samePatch (panel.bankLibrary.mainBank.patches[10], copySource.patches[3]));
    EXPECT_TRUE (samePatch (panel.bankLibrary.mainBank.patches[9], mainBefore.patches[9]));
    EXPECT_EQ (selectedText (list (panel.mainList)), " 10  B08 P003");
    EXPECT_EQ (panel.nameField.textEditor->getText(), "B08 P003");
    EXPECT_EQ (list (panel.slotList).getSelectedItemIndex(), 0);
    EXPECT_EQ (list (panel.copyList).getSelectedItemIndex(), 3);
    EXPECT_TRUE (sameBank (panel.bankLibrary.copyBank, copySource));
}
