#include "DeviceLinkFixture.h"

#include <ctime>

namespace
{
    struct CommandCase
    {
        const char* name;
        int commandChannel;
        std::function<void (DeviceLink&)> command;
        std::vector<Bytes> expectedMessages;   // empty: nothing may leave, and no pause
    };

    const CommandCase commandCases[] = {
        { "Load Bank", 3, [] (DeviceLink& l) { l.RequestBank (5); },
          { { 0xF0, 0x62, 0x02, 0x00, 0x02, 0x05, 0xF7 } } },
        { "Load Patch", 3, [] (DeviceLink& l) { l.RequestPatch (5, 10); },
          { { 0xF0, 0x62, 0x02, 0x02, 0x02, 0x05, 0x0A, 0xF7 } } },
        { "Change Midi Ch goes out on the old channel", 2, [] (DeviceLink& l) { l.ChangeCommandChannel (9); },
          { { 0xF0, 0x62, 0x02, 0x05, 0x01, 0x08, 0xF7 } } },
        { "Save Settings", 16, [] (DeviceLink& l) { l.StoreStartupDefaults(); },
          { { 0xF0, 0x62, 0x02, 0x06, 0x0F, 0xF7 } } },
        { "Send switches", 1, [] (DeviceLink& l) { l.SendFilterSwitches (1, 0, 1); },
          { { 0xF0, 0x62, 0x02, 0x07, 0x00, 0x01, 0x00, 0x01, 0xF7 } } },
        { "Set Bank", 16, [] (DeviceLink& l) { l.SetRemoteBank (13); }, { { 0xBF, 0x00, 0x0D } } },
        { "Set Patch", 1, [] (DeviceLink& l) { l.SetRemotePatch (127); }, { { 0xC0, 0x7F } } },
        { "Set Patch on channel 7", 7, [] (DeviceLink& l) { l.SetRemotePatch (0); }, { { 0xC6, 0x00 } } },

        // Nothing is chosen: nothing leaves, not even a placeholder byte.
        { "Load Bank without channel", 0, [] (DeviceLink& l) { l.RequestBank (5); }, {} },
        { "Load Bank without bank", 3, [] (DeviceLink& l) { l.RequestBank (-1); }, {} },
        { "Load Patch without channel", 0, [] (DeviceLink& l) { l.RequestPatch (5, 10); }, {} },
        { "Load Patch without bank", 3, [] (DeviceLink& l) { l.RequestPatch (-1, 10); }, {} },
        { "Load Patch without patch", 3, [] (DeviceLink& l) { l.RequestPatch (5, -1); }, {} },
        { "Load Patch past the last patch", 3, [] (DeviceLink& l) { l.RequestPatch (5, 128); }, {} },
        { "Send Patch without channel", 0, [] (DeviceLink& l) { l.SendPatch (5, 10); }, {} },
        { "Send Patch without bank", 3, [] (DeviceLink& l) { l.SendPatch (-1, 10); }, {} },
        { "Send Patch without patch", 3, [] (DeviceLink& l) { l.SendPatch (5, -1); }, {} },
        { "Send Patch past the last patch", 3, [] (DeviceLink& l) { l.SendPatch (5, 128); }, {} },
        { "Change Midi Ch without channel", 0, [] (DeviceLink& l) { l.ChangeCommandChannel (9); }, {} },
        { "Change Midi Ch to no channel", 2, [] (DeviceLink& l) { l.ChangeCommandChannel (0); }, {} },
        { "Save Settings without channel", 0, [] (DeviceLink& l) { l.StoreStartupDefaults(); }, {} },
        { "Send switches without channel", 0, [] (DeviceLink& l) { l.SendFilterSwitches (1, 0, 1); }, {} },
        { "Send switches without sensing", 1, [] (DeviceLink& l) { l.SendFilterSwitches (-1, 0, 1); }, {} },
        { "Send switches without aftertouch", 1, [] (DeviceLink& l) { l.SendFilterSwitches (1, -1, 1); }, {} },
        { "Send switches without clock", 1, [] (DeviceLink& l) { l.SendFilterSwitches (1, 0, -1); }, {} },
        { "Set Bank without channel", 0, [] (DeviceLink& l) { l.SetRemoteBank (13); }, {} },
        { "Set Bank without bank", 16, [] (DeviceLink& l) { l.SetRemoteBank (-1); }, {} },
        { "Set Patch without channel", 0, [] (DeviceLink& l) { l.SetRemotePatch (127); }, {} },
        { "Set Patch without patch", 1, [] (DeviceLink& l) { l.SetRemotePatch (-1); }, {} },
        { "Set Patch past the last patch", 1, [] (DeviceLink& l) { l.SetRemotePatch (128); }, {} },
    };
}

class CommandTest : public DeviceLinkFixture
{
};

TEST_F (CommandTest, EachCommandSendsItsExactFrameAndPausesAfterIt)
{
    link->setMidiOutput (0);

    for (const auto& c : commandCases)
    {
        SCOPED_TRACE (c.name);
        ports->clearSentMessages();
        pauses.clear();
        link->setCommandChannel (c.commandChannel);

        c.command (*link);

        EXPECT_EQ (sentToDevice(), c.expectedMessages);
        EXPECT_EQ (pauses, std::vector<juce::uint64> (c.expectedMessages.size(), 250000));
    }
}

TEST_F (CommandTest, WithoutOutputNothingLeavesButEveryPauseStillRuns)
{
    for (const auto& c : commandCases)
    {
        SCOPED_TRACE (c.name);
        pauses.clear();
        link->setCommandChannel (c.commandChannel);

        c.command (*link);

        EXPECT_EQ (pauses, std::vector<juce::uint64> (c.expectedMessages.size(), 250000));
    }

    EXPECT_EQ (ports->getOutputEvents(), juce::StringArray());
}

TEST_F (CommandTest, ChangingTheChannelLeavesTheNextCommandOnTheOldOne)
{
    link->setMidiOutput (0);
    link->setCommandChannel (2);

    link->ChangeCommandChannel (9);
    link->StoreStartupDefaults();

    EXPECT_EQ (sentToDevice().back(), (Bytes { 0xF0, 0x62, 0x02, 0x06, 0x01, 0xF7 }));
    EXPECT_EQ (link->getCommandChannel(), 2);
}

TEST_F (CommandTest, SendPatchCarriesThePatchByteForByteWithHighBytesUnpacked)
{
    link->setMidiOutput (0);
    link->setCommandChannel (3);
    auto& patch = mainBank.patches[10];
    patch.name = { 'N', 'a', 'm', 'e', 0xE9 };
    patch.slots[0].bytes[8] = 131; // bank high A, "OB1"

    link->SendPatch (5, 10);

    const auto expected = patchDumpFrame (0x02, 5, 10, patch);
    ASSERT_EQ (sentToDevice(), std::vector<Bytes> { expected });
    EXPECT_EQ (expected.size(), 296u);
    EXPECT_EQ (sentToDevice()[0][7 + 16 + 8], 0x83);
    EXPECT_EQ (pauses, std::vector<juce::uint64> { 250000 });
}

TEST_F (CommandTest, SendBankSendsEveryPatchInOrderWithTheLongerPause)
{
    link->setMidiOutput (0);
    link->setCommandChannel (4);

    for (int p = 0; p < 128; ++p)
        mainBank.patches[(size_t) p] = SimulatedLanterra::makeFactoryPatch (9, p);

    EXPECT_EQ (link->SendBank (6), DeviceLink::UploadResult::completed);

    std::vector<Bytes> expected;

    for (int p = 0; p < 128; ++p)
        expected.push_back (patchDumpFrame (0x03, 6, p, mainBank.patches[(size_t) p]));

    EXPECT_EQ (sentToDevice(), expected);
    EXPECT_EQ (pauses, std::vector<juce::uint64> (128, 350000));
}

TEST_F (CommandTest, SendBankWithoutChannelBankOrOutputSendsNothingAndDoesNotPause)
{
    struct Case { const char* name; bool output; int channel; int bank; DeviceLink::UploadResult result; };
    const Case cases[] = {
        { "no channel", true, 0, 5, DeviceLink::UploadResult::notSent },
        { "no bank", true, 3, -1, DeviceLink::UploadResult::notSent },
        { "no output", false, 3, 5, DeviceLink::UploadResult::noOutput },
        { "no output and no channel", false, 0, 5, DeviceLink::UploadResult::notSent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        link->setMidiOutput (c.output ? 0 : 99);
        link->setCommandChannel (c.channel);
        pauses.clear();

        EXPECT_EQ (link->SendBank (c.bank), c.result);
        EXPECT_TRUE (pauses.empty());
    }

    EXPECT_TRUE (sentToDevice().empty());
}

TEST_F (CommandTest, RequestsResetTheReceivedCountEvenWhenNothingIsSent)
{
    struct Case { const char* name; int channel; std::function<void (DeviceLink&)> command; };
    const Case cases[] = {
        { "Load Bank without channel", 0, [] (DeviceLink& l) { l.RequestBank (5); } },
        { "Load Bank without bank", 3, [] (DeviceLink& l) { l.RequestBank (-1); } },
        { "Load Patch without channel", 0, [] (DeviceLink& l) { l.RequestPatch (5, 1); } },
        { "Load Patch without patch", 3, [] (DeviceLink& l) { l.RequestPatch (5, -1); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        receiveOneDump();

        link->setCommandChannel (c.channel);
        c.command (*link);

        EXPECT_EQ (link->getPatchesReceived(), 0);
    }
}

TEST_F (CommandTest, SendPatchAndTheOtherCommandsLeaveTheReceivedCountAlone)
{
    receiveOneDump();

    link->SendPatch (0, 1);
    link->SendBank (0);
    link->SetRemoteBank (0);
    link->SetRemotePatch (0);
    link->StoreStartupDefaults();

    EXPECT_EQ (link->getPatchesReceived(), 1);
}

TEST_F (CommandTest, SearchWithoutAnswerPollsAllSixteenPositionsAndReturnsNone)
{
    link->setMidiOutput (0);
    receiveOneDump();
    link->setCommandChannel (0);
    parse (hereReplyFrame (0x02, 5, 7, 1, 0, 1)); // a reply left from before
    ASSERT_TRUE (link->isDeviceFound());

    EXPECT_EQ (link->FindCommandChannel(), -1);

    std::vector<Bytes> expected;

    for (juce::uint8 c = 0; c < 16; ++c)
        expected.push_back ({ 0xF0, 0x62, 0x02, 0x03, c, 0xF7 });

    EXPECT_EQ (sentToDevice(), expected);
    EXPECT_EQ (pauses, std::vector<juce::uint64> (16, 250000));
    EXPECT_EQ (link->getPatchesReceived(), 0);
}

TEST_F (CommandTest, KeyboardNotesGoStraightOutOnTheCommandChannelWithoutPause)
{
    struct Case { int channel; int note; int velocity; Bytes expected; };
    const Case cases[] = {
        { 10, 60, 100, { 0x99, 0x3C, 0x64 } },
        { 10, 60, 0, { 0x99, 0x3C, 0x00 } },
        { 0, 60, 100, { 0x90, 0x3C, 0x64 } },
        { 0, 60, 0, { 0x90, 0x3C, 0x00 } },
        { 16, 60 + 128, 300, { 0x9F, 0x3C, 0x7F } },
    };

    link->setMidiOutput (0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channel);
        ports->clearSentMessages();
        link->setCommandChannel (c.channel);

        link->SendKeyboardNote (c.note, c.velocity);

        EXPECT_EQ (sentToDevice(), std::vector<Bytes> { c.expected });
    }

    EXPECT_TRUE (pauses.empty());
}

TEST_F (CommandTest, KeyboardNotesWithoutOutputSendNothing)
{
    link->setCommandChannel (10);

    link->SendKeyboardNote (60, 100);
    link->SendKeyboardNote (60, 0);

    EXPECT_TRUE (sentToDevice().empty());
    EXPECT_TRUE (pauses.empty());
}

TEST_F (CommandTest, ChannelMessagesWithoutChannelAreDroppedAndSystemExclusiveGoesOutUnchanged)
{
    link->setMidiOutput (0);
    link->setCommandChannel (0);
    const Bytes channelMessage { 0xB3, 0x00, 0x02 };
    const Bytes systemExclusive { 0xF0, 0x01, 0x02, 0xF7 };

    link->SendMidiOut (channelMessage.data(), (int) channelMessage.size());
    link->SendMidiOut (systemExclusive.data(), (int) systemExclusive.size());
    link->setCommandChannel (12);
    link->SendMidiOut (channelMessage.data(), (int) channelMessage.size());

    EXPECT_EQ (sentToDevice(), (std::vector<Bytes> { systemExclusive, { 0xBB, 0x00, 0x02 } }));
}

TEST_F (CommandTest, ThePauseSpinsForAtLeastItsProcessorTime)
{
    link->setPauseHandlerForTesting (nullptr);
    const auto start = std::clock();

    link->PauseAfterSend (250000);

    const auto spent = (double) (std::clock() - start) / CLOCKS_PER_SEC;
    EXPECT_GE (spent, 0.25);
}
