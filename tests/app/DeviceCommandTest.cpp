#include "ConnectedPanel.h"
#include "support/LanterraFrames.h"

namespace
{
constexpr juce::uint64 commandPause = 250000;
constexpr juce::uint64 bankUploadPause = 350000;
} // namespace

class DeviceCommandTest : public ConnectedPanel {};

// The search answered on position 4 while the list shows "1".
TEST_F (DeviceCommandTest, FindSelectsTheAnsweredChannelAtOnceAndWritesTheSettingsOnce)
{
    deviceChannel = 5;
    auto& mainPanel = startConnected (0);

    mainPanel.buttonClicked (mainPanel.findButton.textButton.get());

    // Before the list's own announcement has been handled.
    EXPECT_EQ (selectedText (list (mainPanel.channelList)), "5");
    EXPECT_EQ (mainPanel.deviceLink.getCommandChannel(), 5);
    EXPECT_FALSE (settingsFile().exists());
    EXPECT_EQ (pauses, std::vector<juce::uint64> (5, commandPause));   // queries for positions 0 to 4

    settle();
    EXPECT_EQ (countChangesOf (list (mainPanel.channelList)), 1);
    EXPECT_EQ (readSettingsBytes(), expectedSettings (4));

    choose (list (mainPanel.mainList), 9);
    device->receivedMessages.clear();
    press (mainPanel.setPatchButton);
    ASSERT_EQ (device->receivedMessages.size(), 1u);
    EXPECT_EQ (device->receivedMessages[0], (Bytes { 0xC4, 0x09 }));
    EXPECT_EQ (device->currentPatch, 9);
}

TEST_F (DeviceCommandTest, FindOnTheChannelAlreadyShownWritesNoSettings)
{
    deviceChannel = 3;
    auto& mainPanel = startConnected (2);

    press (mainPanel.findButton);

    EXPECT_EQ (selectedText (list (mainPanel.channelList)), "3");
    EXPECT_EQ (countChangesOf (list (mainPanel.channelList)), 0);
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (DeviceCommandTest, FindWithoutAnswerChangesNothing)
{
    auto& mainPanel = startConnected (6);
    device->answers = false;

    press (mainPanel.findButton);

    EXPECT_EQ (pauses.size(), 16u);
    EXPECT_EQ (device->receivedMessages.size(), 16u);
    EXPECT_EQ (selectedText (list (mainPanel.channelList)), "7");
    EXPECT_EQ (mainPanel.deviceLink.getCommandChannel(), 7);
    EXPECT_TRUE (listChanges.empty());
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (DeviceCommandTest, LoadBankFillsTheMainListAndSaysSoOnce)
{
    auto& mainPanel = startConnected (0);
    choose (list (mainPanel.remoteBankList), 3);

    press (mainPanel.loadBankButton);

    const auto& mainList = list (mainPanel.mainList);
    ASSERT_EQ (mainList.getNumItems(), 128);
    EXPECT_EQ (mainList.getItemText (0), "  0  B03 P000");
    EXPECT_EQ (mainList.getItemText (127), "127  B03 P127");
    EXPECT_EQ (selectedText (mainList), "  0  B03 P000");
    EXPECT_EQ (mainPanel.nameField.textEditor->getText(), "B03 P000");
    EXPECT_TRUE (sameBank (mainPanel.bankLibrary.mainBank, device->banks[3]));

    EXPECT_TRUE (prompts.showedOnly ("Alert", "Bank Download Complete"));
}

TEST_F (DeviceCommandTest, LoadPatchFillsTheSelectedPatchOnly)
{
    auto& mainPanel = startConnected (0);
    choose (list (mainPanel.remoteBankList), 2);
    choose (list (mainPanel.mainList), 7);
    choose (list (mainPanel.slotList), 4);

    press (mainPanel.loadPatchButton);

    EXPECT_EQ (device->receivedMessages.front(), (Bytes { 0xF0, 0x62, 0x02, 0x02, 0x00, 0x02, 0x07, 0xF7 }));
    EXPECT_TRUE (samePatch (mainPanel.bankLibrary.mainBank.patches[7], device->banks[2].patches[7]));
    EXPECT_EQ (TesselComboBox::patchNameText (mainPanel.bankLibrary.mainBank.patches[6]), "NEW");
    EXPECT_EQ (TesselComboBox::patchNameText (mainPanel.bankLibrary.mainBank.patches[8]), "NEW");
    EXPECT_EQ (selectedText (list (mainPanel.mainList)), "  7  B02 P007");
    EXPECT_EQ (mainPanel.nameField.textEditor->getText(), "B02 P007");
    EXPECT_EQ (list (mainPanel.slotList).getSelectedItemIndex(), 0);
    EXPECT_TRUE (prompts.messages.empty());
}

TEST_F (DeviceCommandTest, SendBankLeavesTheDevicesBankEqualToTheMainBank)
{
    auto& mainPanel = startConnected (0);
    mainPanel.bankLibrary.mainBank = makeBank (9);
    choose (list (mainPanel.remoteBankList), 4);

    press (mainPanel.sendBankButton);

    EXPECT_TRUE (sameBank (device->banks[4], mainPanel.bankLibrary.mainBank));
    EXPECT_EQ (pauses, std::vector<juce::uint64> (128, bankUploadPause));
    EXPECT_TRUE (prompts.showedOnly ("Alert", "Bank Upload Complete"));
}

struct UnsentBankCase
{
    const char* name;
    int channelIndex;
    bool withOutput;
    const char* expectedTitle;   // nullptr: no box at all
    const char* expectedText;
};

static void PrintTo (const UnsentBankCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnsentBankTest : public ConnectedPanel,
                       public ::testing::WithParamInterface<UnsentBankCase> {};

TEST_P (UnsentBankTest, ShowsOnlyWhatIsTrue)
{
    const auto& c = GetParam();
    auto& mainPanel = startConnected (c.channelIndex, c.withOutput);

    press (mainPanel.sendBankButton);

    EXPECT_TRUE (pauses.empty());
    EXPECT_TRUE (device->receivedMessages.empty());

    if (c.expectedTitle == nullptr)
    {
        EXPECT_TRUE (prompts.messages.empty());
        return;
    }

    EXPECT_TRUE (prompts.showedOnly (c.expectedTitle, c.expectedText));
}

INSTANTIATE_TEST_SUITE_P (Cases, UnsentBankTest, ::testing::Values (
    UnsentBankCase { "NoOutputOpen", 0, false, "Error", "No MIDI Output Open" },
    UnsentBankCase { "NoCommandChannel", ConnectedPanel::noChannel, true, nullptr, nullptr }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (DeviceCommandTest, ChangeMidiChannelKeepsTheOldChannel)
{
    deviceChannel = 2;
    auto& mainPanel = startConnected (1);
    choose (list (mainPanel.newChannelList), 8);
    forgetStartUp();

    press (mainPanel.changeMidiChannelButton);

    EXPECT_EQ (device->receivedMessages.front(), (Bytes { 0xF0, 0x62, 0x02, 0x05, 0x01, 0x08, 0xF7 }));
    EXPECT_EQ (device->commandChannel, 9);
    EXPECT_EQ (selectedText (list (mainPanel.channelList)), "2");
    EXPECT_EQ (mainPanel.deviceLink.getCommandChannel(), 2);
    EXPECT_FALSE (settingsFile().exists());

    press (mainPanel.setBankButton);
    EXPECT_EQ (device->receivedMessages.back(), (Bytes { 0xB1, 0x00, 0x00 }));
}

// Each button reaches its command with the values shown in the lists.
TEST_F (DeviceCommandTest, EveryCommandButtonSendsWhatTheListsShow)
{
    auto& mainPanel = startConnected (2);
    choose (list (mainPanel.remoteBankList), 5);
    choose (list (mainPanel.mainList), 10);
    choose (list (mainPanel.sensingList), 1);
    choose (list (mainPanel.clockList), 1);
    forgetStartUp();

    const struct { QuillButton& button; Bytes sent; } cases[] = {
        { mainPanel.loadPatchButton,    { 0xF0, 0x62, 0x02, 0x02, 0x02, 0x05, 0x0A, 0xF7 } },
        { mainPanel.sendPatchButton,    patchDumpFrame (0x02, 0x05, 0x0A, mainPanel.bankLibrary.mainBank.patches[10]) },
        { mainPanel.loadBankButton,     { 0xF0, 0x62, 0x02, 0x00, 0x02, 0x05, 0xF7 } },
        { mainPanel.saveSettingsButton, { 0xF0, 0x62, 0x02, 0x06, 0x02, 0xF7 } },
        { mainPanel.sendSwitchesButton, { 0xF0, 0x62, 0x02, 0x07, 0x02, 0x01, 0x00, 0x01, 0xF7 } },
        { mainPanel.setBankButton,      { 0xB2, 0x00, 0x05 } },
        { mainPanel.setPatchButton,     { 0xC2, 0x0A } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button.textButton->getButtonText());
        device->receivedMessages.clear();
        press (c.button);
        ASSERT_EQ (device->receivedMessages.size(), 1u);
        EXPECT_EQ (device->receivedMessages[0], c.sent);
    }
}

struct ReplyCase
{
    const char* name;
    int channelIndexBefore;
    int channelByte, bankByte;
    const char* channelShown;
    const char* bankShown;
    int commandChannel;
    int storedChannelIndex;   // in the settings file after the reply; -2: no file written
};

static void PrintTo (const ReplyCase& c, std::ostream* out)
{
    *out << c.name;
}

class SearchReplyTest : public ConnectedPanel,
                        public ::testing::WithParamInterface<ReplyCase> {};

TEST_P (SearchReplyTest, SelectsWhatTheReplyCarries)
{
    const auto& c = GetParam();
    auto& mainPanel = startConnected (c.channelIndexBefore);

    deviceSends (hereReplyFrame (c.channelByte, c.bankByte, 0, 1, 0, 1));

    EXPECT_EQ (selectedText (list (mainPanel.channelList)), c.channelShown);
    EXPECT_EQ (selectedText (list (mainPanel.remoteBankList)), c.bankShown);
    EXPECT_EQ (mainPanel.deviceLink.getCommandChannel(), c.commandChannel);
    EXPECT_EQ (selectedText (list (mainPanel.sensingList)), "On");
    EXPECT_EQ (selectedText (list (mainPanel.aftertouchList)), "Off");
    EXPECT_EQ (selectedText (list (mainPanel.clockList)), "On");

    if (c.storedChannelIndex == -2)
        EXPECT_FALSE (settingsFile().exists());
    else
        EXPECT_EQ (readSettingsBytes(), expectedSettings (c.storedChannelIndex));
}

INSTANTIATE_TEST_SUITE_P (Cases, SearchReplyTest, ::testing::Values (
    ReplyCase { "OtherChannel",      0, 3, 6,  "4", "6", 4, 3 },
    ReplyCase { "SameChannel",       3, 3, 6,  "4", "6", 4, -2 },
    ReplyCase { "ChannelByte16",     0, 16, 6, "",  "6", 0, -1 },
    ReplyCase { "BankByte20",        0, 0, 20, "1", "",  1, -2 }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// The parser and the next command must use the reply's channel before the list's announcement arrives.
TEST_F (DeviceCommandTest, ReplySetsTheCommandChannelAtOnce)
{
    auto& mainPanel = startConnected (0);

    mainPanel.hereReplyReceived (9, 2, 0, 1, 0);

    EXPECT_EQ (mainPanel.deviceLink.getCommandChannel(), 10);
    EXPECT_EQ (selectedText (list (mainPanel.channelList)), "10");
    EXPECT_EQ (selectedText (list (mainPanel.remoteBankList)), "2");
    EXPECT_EQ (selectedText (list (mainPanel.aftertouchList)), "On");
    EXPECT_FALSE (settingsFile().exists());

    settle();
    EXPECT_EQ (countChangesOf (list (mainPanel.channelList)), 1);
    EXPECT_EQ (readSettingsBytes(), expectedSettings (9));
}

// A search reply can leave "REMOTE BANK" without a bank: no command goes out with one made up.
TEST_F (DeviceCommandTest, WithoutARemoteBankTheBankCommandsSendNothing)
{
    auto& mainPanel = startConnected (0);
    deviceSends (hereReplyFrame (0, 20, 0, 0, 0, 0));
    forgetStartUp();

    for (auto* button : { &mainPanel.loadBankButton, &mainPanel.sendBankButton, &mainPanel.loadPatchButton,
                          &mainPanel.sendPatchButton, &mainPanel.setBankButton })
        press (*button);

    EXPECT_TRUE (device->receivedMessages.empty());
    EXPECT_TRUE (pauses.empty());
    EXPECT_TRUE (prompts.messages.empty());

    choose (list (mainPanel.remoteBankList), 1);
    press (mainPanel.setBankButton);
    EXPECT_EQ (device->receivedMessages.back(), (Bytes { 0xB0, 0x00, 0x01 }));
}

TEST_F (DeviceCommandTest, UpdateSendsTheChosenFileAndSaysSo)
{
    auto& mainPanel = startConnected (ConnectedPanel::noChannel);
    const auto update = folder.getChildFile ("fw.syx");
    const Bytes content { 0xF0, 0x01, 0xF7, 0x33, 0xF0, 0x02, 0x03, 0xF7 };
    update.replaceWithData (content.data(), content.size());
    prompts.queueFileToOpen (update);

    press (mainPanel.updateButton);

    ASSERT_EQ (prompts.dialogs.size(), 1u);
    EXPECT_EQ (prompts.dialogs[0].title, "Select a Sysex Update File To Load");
    EXPECT_EQ (prompts.dialogs[0].pattern, "*.syx");
    EXPECT_FALSE (prompts.dialogs[0].forSaving);
    EXPECT_EQ (device->receivedMessages, (std::vector<Bytes> { { 0xF0, 0x01, 0xF7 }, { 0xF0, 0x02, 0x03, 0xF7 } }));
    EXPECT_TRUE (prompts.showedOnly ("Info", "Update Complete"));
}

struct UpdateErrorCase
{
    const char* name;
    bool withOutput;
    bool fileExists;
    const char* expectedText;
};

static void PrintTo (const UpdateErrorCase& c, std::ostream* out)
{
    *out << c.name;
}

class UpdateErrorTest : public ConnectedPanel,
                        public ::testing::WithParamInterface<UpdateErrorCase> {};

TEST_P (UpdateErrorTest, ShowsTheErrorAndNoCompletion)
{
    const auto& c = GetParam();
    startConnected (0, c.withOutput);
    const auto update = folder.getChildFile ("fw.syx");
    const Bytes content { 0xF0, 0x01, 0xF7 };
    if (c.fileExists)
        update.replaceWithData (content.data(), content.size());
    prompts.queueFileToOpen (update);

    press (panel->updateButton);

    EXPECT_TRUE (device->receivedMessages.empty());
    EXPECT_TRUE (prompts.showedOnly ("Error", c.expectedText));
}

INSTANTIATE_TEST_SUITE_P (Cases, UpdateErrorTest, ::testing::Values (
    UpdateErrorCase { "UnreadableFile", true, false, "Cannot Read Update File" },
    UpdateErrorCase { "NoOutputOpen", false, true, "No MIDI Output Open" }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (DeviceCommandTest, UpdateCancelledSendsNothing)
{
    auto& mainPanel = startConnected (0);

    press (mainPanel.updateButton);

    EXPECT_EQ (prompts.dialogs.size(), 1u);
    EXPECT_TRUE (device->receivedMessages.empty());
    EXPECT_TRUE (prompts.messages.empty());
}

// Choosing ports and the channel reaches the device link and the settings file.
TEST_F (DeviceCommandTest, PortAndChannelChoicesAreAppliedAndStored)
{
    inputNames = { "Other In", "Lanterra In" };
    outputNames = { "Other Out", "Lanterra Out" };
    writeSettings ({ "Other In", "Other Out", 0, {} });
    auto& mainPanel = startPanelAndSettle();
    forgetStartUp();

    choose (list (mainPanel.midiOutputList), 1);
    EXPECT_EQ (readSettingsBytes(), SettingsFileBytes::of ({ "Other In", "Lanterra Out", 0, folder.getFullPathName() }));

    choose (list (mainPanel.midiInputList), 1);
    EXPECT_EQ (mainPanel.deviceLink.getCurrentMidiInputName(), "Lanterra In");
    EXPECT_EQ (selectedText (list (mainPanel.midiInputList)), "Lanterra In");

    choose (list (mainPanel.channelList), 10);
    EXPECT_EQ (mainPanel.deviceLink.getCommandChannel(), 11);
    EXPECT_EQ (readSettingsBytes(), SettingsFileBytes::of ({ "Lanterra In", "Lanterra Out", 10, folder.getFullPathName() }));

    settingsFile().deleteFile();
    choose (list (mainPanel.midiOutputList), 1);   // the port already chosen
    EXPECT_FALSE (settingsFile().exists());
}
