#include "PanelFixture.h"
#include "support/LanterraFrames.h"

class StartupTest : public PanelFixture
{
protected:
    SettingsRecord storedRecord (const juce::String& input, const juce::String& output, int channel) const
    {
        return { input, output, channel, folder.getFullPathName() };
    }
};

TEST_F (StartupTest, WithoutSettingsFileShowsPatchZeroAndWritesFreshSettings)
{
    writeBankFile (folder.getChildFile ("Lying.tcb"), VelmoraBank {});
    auto& mainPanel = startPanelAndSettle();

    EXPECT_EQ (mainPanel.mainList.comboBox->getNumItems(), 128);
    EXPECT_EQ (selectedText (*mainPanel.mainList.comboBox), "  0  NEW");
    EXPECT_EQ (mainPanel.nameField.textEditor->getText(), "NEW");
    EXPECT_EQ (selectedText (*mainPanel.channelList.comboBox), "1");
    EXPECT_EQ (mainPanel.deviceLink.getCommandChannel(), 1);
    EXPECT_EQ (itemTexts (*mainPanel.libraryList.comboBox), juce::StringArray ("(None)"));
    EXPECT_EQ (selectedText (*mainPanel.libraryList.comboBox), "(None)");
    EXPECT_EQ (mainPanel.copyList.comboBox->getNumItems(), 0);

    EXPECT_EQ (itemTexts (*mainPanel.midiInputList.comboBox), inputNames);
    EXPECT_EQ (itemTexts (*mainPanel.midiOutputList.comboBox), outputNames);
    EXPECT_EQ (mainPanel.midiInputList.comboBox->getSelectedItemIndex(), -1);
    EXPECT_EQ (mainPanel.midiOutputList.comboBox->getSelectedItemIndex(), -1);
    EXPECT_FALSE (mainPanel.deviceLink.hasOutput());

    EXPECT_EQ (readSettingsBytes(), SettingsFileBytes::of ({ "", "", 0, folder.getFullPathName() }));
    EXPECT_TRUE (device->receivedBytes.empty());
}

TEST_F (StartupTest, NothingHappensBeforeTheEventLoopRuns)
{
    const auto stored = SettingsFileBytes::of (storedRecord ("Lanterra In", "Lanterra Out", 2));
    writeSettingsBytes (stored);
    auto& mainPanel = startPanel();

    EXPECT_EQ (readSettingsBytes(), stored);
    EXPECT_TRUE (portEvents.empty());
    EXPECT_FALSE (mainPanel.deviceLink.hasOutput());
    EXPECT_EQ (mainPanel.deviceLink.getCommandChannel(), 3);
}

TEST_F (StartupTest, StoredPortsThatArePresentAreOpenedAndWrittenBack)
{
    inputNames = { "Other In", "Lanterra In" };
    outputNames = { "Other Out", "Lanterra Out" };
    writeSettings (storedRecord ("Lanterra In", "Lanterra Out", 0));
    auto& mainPanel = startPanelAndSettle();

    EXPECT_EQ (selectedText (*mainPanel.midiInputList.comboBox), "Lanterra In");
    EXPECT_EQ (selectedText (*mainPanel.midiOutputList.comboBox), "Lanterra Out");
    EXPECT_EQ (mainPanel.deviceLink.getCurrentMidiInputName(), "Lanterra In");
    EXPECT_TRUE (mainPanel.deviceLink.hasOutput());
    EXPECT_EQ (ports->getOutputEvents(), juce::StringArray ("open Lanterra Out"));
    EXPECT_TRUE (ports->isInputEnabled ("Lanterra In"));
    EXPECT_EQ (readSettingsBytes(), SettingsFileBytes::of (storedRecord ("Lanterra In", "Lanterra Out", 0)));
    EXPECT_TRUE (device->receivedBytes.empty());
}

TEST_F (StartupTest, StoredPortsThatAreGoneAreWrittenBackEmpty)
{
    writeSettings (storedRecord ("Unplugged In", "Unplugged Out", 0));
    auto& mainPanel = startPanelAndSettle();

    EXPECT_EQ (mainPanel.midiInputList.comboBox->getSelectedItemIndex(), -1);
    EXPECT_EQ (mainPanel.midiOutputList.comboBox->getSelectedItemIndex(), -1);
    EXPECT_FALSE (mainPanel.deviceLink.hasOutput());
    EXPECT_TRUE (portEvents.empty());
    EXPECT_EQ (readSettingsBytes(), SettingsFileBytes::of (storedRecord ("", "", 0)));
}

TEST_F (StartupTest, TwoPortsOfTheStoredNameSelectTheFirst)
{
    inputNames = { "Twin", "Twin" };
    outputNames = { "Twin", "Twin" };
    writeSettings (storedRecord ("Twin", "Twin", 0));
    auto& mainPanel = startPanelAndSettle();

    EXPECT_EQ (mainPanel.midiInputList.comboBox->getSelectedItemIndex(), 0);
    EXPECT_EQ (mainPanel.midiOutputList.comboBox->getSelectedItemIndex(), 0);
}

TEST_F (StartupTest, RestoredInputHearsTheDeviceWithoutTheUser)
{
    writeSettings (storedRecord ("Lanterra In", "", 0));
    auto& mainPanel = startPanelAndSettle();

    VelmoraPatch received {};
    received.name = { 'F', 'R', 'O', 'M', ' ', 'D', 'E', 'V', 'I', 'C', 'E' };
    ports->deliver ("Lanterra In", patchDumpFrame (0, 0, 9, received));

    EXPECT_TRUE (runMessageLoopUntil ([&] { return mainPanel.bankLibrary.mainBank.patches[9].name == received.name; }));
}

struct StoredChannel
{
    juce::int32 storedPosition;
    juce::String shown;
    int commandChannel;
    juce::int32 writtenPosition;
};

static void PrintTo (const StoredChannel& c, std::ostream* out)
{
    *out << "stored position " << c.storedPosition;
}

class StoredChannelTest : public StartupTest, public ::testing::WithParamInterface<StoredChannel> {};

TEST_P (StoredChannelTest, ChannelIsHeldBeforeTheLoopAndWrittenBackAtItsFirstRun)
{
    const auto& c = GetParam();
    writeSettings (storedRecord ("", "", c.storedPosition));
    auto& mainPanel = startPanel();

    EXPECT_EQ (selectedText (*mainPanel.channelList.comboBox), c.shown);
    EXPECT_EQ (mainPanel.deviceLink.getCommandChannel(), c.commandChannel);

    settle();
    EXPECT_EQ (mainPanel.deviceLink.getCommandChannel(), c.commandChannel);
    EXPECT_EQ (readSettingsBytes(), SettingsFileBytes::of (storedRecord ("", "", c.writtenPosition)));
}

INSTANTIATE_TEST_SUITE_P (Positions, StoredChannelTest, ::testing::Values (
    StoredChannel { 0, "1", 1, 0 },
    StoredChannel { 4, "5", 5, 4 },
    StoredChannel { 15, "16", 16, 15 },
    StoredChannel { 16, "", 0, -1 },
    StoredChannel { -1, "", 0, -1 },
    StoredChannel { -5, "", 0, -1 }));

TEST_F (StartupTest, StoredLibraryFolderIsListedWithItsSubfolders)
{
    const auto library = folder.getChildFile ("library");
    writeBankFile (library.getChildFile ("Strings.tcb"), VelmoraBank {});
    writeBankFile (library.getChildFile ("Pads.tcb"), VelmoraBank {});
    writeBankFile (library.getChildFile ("live").getChildFile ("Stage.tcb"), VelmoraBank {});
    library.getChildFile ("notes.txt").replaceWithText ("not a bank");
    writeSettings ({ "", "", 0, library.getFullPathName() });

    auto& mainPanel = startPanelAndSettle();
    auto& list = *mainPanel.libraryList.comboBox;

    ASSERT_EQ (list.getNumItems(), 4);
    EXPECT_EQ (list.getItemText (0), "(None)");
    EXPECT_EQ (selectedText (list), "(None)");
    auto names = itemTexts (list);
    names.remove (0);
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Pads", "Stage", "Strings" }));
    for (int i = 0; i < list.getNumItems(); ++i)
        EXPECT_EQ (list.getItemId (i), i + 1);

    EXPECT_EQ (mainPanel.bankLibrary.libraryFolder, library);
    EXPECT_EQ (readSettingsBytes(), SettingsFileBytes::of ({ "", "", 0, library.getFullPathName() }));
}

TEST_F (StartupTest, EmptyStoredLibraryFolderKeepsTheApplicationFolderUnlisted)
{
    writeBankFile (folder.getChildFile ("Lying.tcb"), VelmoraBank {});
    writeSettings ({ "", "", 0, "" });
    auto& mainPanel = startPanelAndSettle();

    EXPECT_EQ (itemTexts (*mainPanel.libraryList.comboBox), juce::StringArray ("(None)"));
    EXPECT_EQ (mainPanel.bankLibrary.libraryFolder, folder);
    EXPECT_EQ (readSettingsBytes(), SettingsFileBytes::of ({ "", "", 0, folder.getFullPathName() }));
}

// A settings file edited by hand or damaged must not send the library to
// wherever the program happens to be started from.
TEST_F (StartupTest, RelativeStoredLibraryFolderIsIgnored)
{
    writeSettings ({ "", "", 0, "library" });
    auto& mainPanel = startPanelAndSettle();

    EXPECT_EQ (mainPanel.bankLibrary.libraryFolder, folder);
    EXPECT_EQ (itemTexts (*mainPanel.libraryList.comboBox), juce::StringArray ("(None)"));
}

TEST_F (StartupTest, SettingsOfAnotherVersionAreNotApplied)
{
    inputNames = { "Lanterra In" };
    auto bytes = SettingsFileBytes::of (storedRecord ("Lanterra In", "Lanterra Out", 4));
    bytes[0] = 2;
    writeSettingsBytes (bytes);
    auto& mainPanel = startPanelAndSettle();

    EXPECT_EQ (mainPanel.midiInputList.comboBox->getSelectedItemIndex(), -1);
    EXPECT_EQ (selectedText (*mainPanel.channelList.comboBox), "1");
    EXPECT_EQ (readSettingsBytes(), SettingsFileBytes::of ({ "", "", 0, folder.getFullPathName() }));
}

TEST_F (StartupTest, TheSettingsFileIsRewrittenWholeAtEveryStart)
{
    auto stored = SettingsFileBytes::of (storedRecord ("", "", 0));
    stored.insert (stored.end(), { 0xde, 0xad, 0xbe, 0xef });
    writeSettingsBytes (stored);

    startPanelAndSettle();

    EXPECT_EQ (readSettingsBytes(), SettingsFileBytes::of (storedRecord ("", "", 0)));
}

TEST_F (StartupTest, FirstNotificationsAreTheNoteBoxesInLayoutOrder)
{
    const auto library = folder.getChildFile ("library");
    writeBankFile (library.getChildFile ("A.tcb"), VelmoraBank {});
    writeSettings ({ "Lanterra In", "Lanterra Out", 3, library.getFullPathName() });
    auto& mainPanel = startPanelAndSettle();

    auto expected = noteBoxLists();
    expected.push_back (mainPanel.libraryList.comboBox.get());
    expected.push_back (mainPanel.midiInputList.comboBox.get());
    expected.push_back (mainPanel.midiOutputList.comboBox.get());
    expected.push_back (mainPanel.mainList.comboBox.get());

    // Everything already stands where patch 0 puts it, so nothing further is announced.
    EXPECT_EQ (listChanges, expected);
}
