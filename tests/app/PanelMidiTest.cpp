#include "PanelFixture.h"
#include "support/LanterraFrames.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{
    VelmoraPatch patchFilledWith (juce::uint8 fill)
    {
        VelmoraPatch patch;
        std::memset (&patch, fill, sizeof (patch));
        return patch;
    }

    // The device talking on and on, from a thread of its own, until told to stop;
    // Still five times faster than a MIDI cable carries a dump (about 0.1 s), but
    // not faster than the panel can listen even in a sanitizer build: JUCE's
    // message loop on Linux keeps handling newly posted messages before it
    // returns, so a sender that outruns the message thread would keep it busy.
    class ChattyDevice
    {
    public:
        ChattyDevice (VirtualMidiPorts& portsToUse, const juce::String& inputName)
            : ports (portsToUse), input (inputName), thread ([this] { run(); })
        {
        }

        ~ChattyDevice()
        {
            quit = true;
            thread.join();
        }

        std::atomic<int> sent { 0 };

    private:
        void run()
        {
            for (int i = 0; ! quit; ++i)
            {
                ports.deliver (input, hereReplyFrame (0, i % 14, 0, 1, 0, 1));
                ports.deliver (input, patchDumpFrame (0, 0, i % 128, patchFilledWith ((juce::uint8) (i % 100 + 1))));
                ++sent;
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        }

        VirtualMidiPorts& ports;
        const juce::String input;
        std::atomic<bool> quit { false };
        std::thread thread;
    };
}

class PanelMidiTest : public PanelFixture
{
protected:
    void startWithRestoredPorts (int channelPosition)
    {
        writeSettings ({ deviceInputName, deviceOutputName, channelPosition, folder.getFullPathName() });
        startPanelAndSettle();
    }
};

TEST_F (PanelMidiTest, KeyboardKeyGoesDownAndUpOnTheCommandChannel)
{
    startWithRestoredPorts (9);

    panel->keyboardState.noteOn (1, 60, 0.3f);
    panel->keyboardState.noteOff (1, 60, 0.3f);

    const std::vector<std::vector<juce::uint8>> expected { { 0x99, 0x3c, 0x64 }, { 0x99, 0x3c, 0x00 } };
    EXPECT_EQ (device->receivedMessages, expected);
}

TEST_F (PanelMidiTest, OnlySystemExclusiveReachesTheParser)
{
    startWithRestoredPorts (0);

    ports->deliver (deviceInputName, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    ports->deliver (deviceInputName, juce::MidiMessage::controllerEvent (1, 0, 5));
    ports->deliver (deviceInputName, hereReplyFrame (0, 7, 0, 1, 0, 1));
    ports->waitUntilDelivered();

    EXPECT_TRUE (runMessageLoopUntil ([&] { return panel->remoteBankList.comboBox->getSelectedItemIndex() == 7; }));
    EXPECT_TRUE (panel->deviceLink.isDeviceFound());
}

TEST_F (PanelMidiTest, StopBeforeAnyControlIsReleased)
{
    startWithRestoredPorts (0);
    const auto controls = panel->getNumChildComponents();
    portEvents.clear();

    destroyPanel();

    ASSERT_FALSE (portEvents.empty());
    EXPECT_EQ (portEvents.front().what, "remove " + deviceInputName);
    EXPECT_EQ (portEvents.front().panelChildren, controls);
}

TEST_F (PanelMidiTest, NothingReportedAfterStopWhileTheDeviceGoesOnSending)
{
    startWithRestoredPorts (0);
    auto& mainPanel = *panel;
    {
        ChattyDevice chatty (*ports, deviceInputName);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return mainPanel.remoteBankList.comboBox->getSelectedItemIndex() > 0; }));

        mainPanel.deviceLink.stop();
        const auto bankShown = mainPanel.remoteBankList.comboBox->getSelectedItemIndex();
        const auto mainBank = mainPanel.bankLibrary.mainBank;
        const auto sentAtStop = chatty.sent.load();

        runMessageLoopUntil ([&] { return chatty.sent > sentAtStop + 50; });
        ports->waitUntilDelivered();
        runMessageLoopUntilIdle();

        EXPECT_EQ (mainPanel.remoteBankList.comboBox->getSelectedItemIndex(), bankShown);
        EXPECT_EQ (std::memcmp (&mainPanel.bankLibrary.mainBank, &mainBank, sizeof (VelmoraBank)), 0);
    }
}

TEST_F (PanelMidiTest, PanelComesApartWhileTheDeviceGoesOnSending)
{
    startWithRestoredPorts (0);
    ChattyDevice chatty (*ports, deviceInputName);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->remoteBankList.comboBox->getSelectedItemIndex() > 0; }));

    destroyPanel();
    const auto sentAtDestruction = chatty.sent.load();

    // Whatever was still on its way must find nothing to report to.
    runMessageLoopUntil ([&] { return chatty.sent > sentAtDestruction + 50; });
    ports->waitUntilDelivered();
    runMessageLoopUntilIdle();
    SUCCEED();
}

// JUCE shows no item for an empty text; a port without a name must not make
// choosing one port open the port after it.
TEST_F (PanelMidiTest, PortWithoutANameDoesNotShiftTheOthers)
{
    inputNames = { "", "Lanterra In" };
    outputNames = { "", "Lanterra Out" };
    startPanelAndSettle();
    portEvents.clear();

    choose (*panel->midiInputList.comboBox, 0);
    choose (*panel->midiOutputList.comboBox, 0);

    std::vector<juce::String> events;
    for (auto& e : portEvents)
        events.push_back (e.what);

    EXPECT_NE (std::find (events.begin(), events.end(), "add Lanterra In"), events.end());
    EXPECT_NE (std::find (events.begin(), events.end(), "open 1"), events.end());
    EXPECT_EQ (selectedText (*panel->midiInputList.comboBox), "Lanterra In");
}
