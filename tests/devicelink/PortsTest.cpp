#include "DeviceLinkFixture.h"

class PortsTest : public DeviceLinkFixture
{
protected:
    const Bytes noteFromA { 0x90, 0x01, 0x01 };
    const Bytes noteFromB { 0x90, 0x02, 0x02 };

    void deliverFromBothInputs()
    {
        ports->deliver ("In A", noteFromA);
        ports->deliver ("In B", noteFromB);
        ports->waitUntilDelivered();
    }
};

TEST_F (PortsTest, PortNamesAreTakenOnceAtConstruction)
{
    ports->setSystemPorts ({ "In C" }, { "Out C" });

    EXPECT_EQ (link->getMidiInputNames(), (juce::StringArray { "In A", "In B" }));
    EXPECT_EQ (link->getMidiOutputNames(), (juce::StringArray { "Out A", "Out B" }));
}

TEST_F (PortsTest, ChoosingAnotherOutputClosesThePreviousOneFirst)
{
    link->setMidiOutput (0);
    link->setMidiOutput (1);
    link->setCommandChannel (1);
    link->SetRemotePatch (3);

    EXPECT_EQ (ports->getOutputEvents(), (juce::StringArray { "open Out A", "close Out A", "open Out B" }));
    EXPECT_EQ (ports->getOpenOutputCount(), 1);
    EXPECT_TRUE (ports->getSentBytes ("Out A").empty());
    EXPECT_EQ (ports->getSentBytes ("Out B"), (std::vector<Bytes> { { 0xC0, 0x03 } }));
}

TEST_F (PortsTest, AnOutputPositionWithoutPortLeavesNoOutput)
{
    link->setMidiOutput (0);
    link->setMidiOutput (2);

    EXPECT_FALSE (link->hasOutput());
    EXPECT_EQ (ports->getOpenOutputCount(), 0);
}

TEST_F (PortsTest, ChoosingInputBAfterAMovesTheCallbackAndLeavesAEnabled)
{
    link->setMidiInput (0);
    link->setMidiInput (1);

    deliverFromBothInputs();

    EXPECT_EQ (callback.getReceived(), std::vector<Bytes> { noteFromB });
    EXPECT_TRUE (ports->isInputEnabled ("In A"));
    EXPECT_EQ (link->getCurrentMidiInput(), 1);
    EXPECT_EQ (link->getCurrentMidiInputName(), "In B");
}

TEST_F (PortsTest, ChoosingTheSameInputAgainLeavesOneRegistration)
{
    link->setMidiInput (0);
    link->setMidiInput (0);

    deliverFromBothInputs();

    EXPECT_EQ (callback.getReceived(), std::vector<Bytes> { noteFromA });
}

TEST_F (PortsTest, AnInputPositionWithoutPortRegistersNowhere)
{
    link->setMidiInput (0);
    link->setMidiInput (5);

    deliverFromBothInputs();

    EXPECT_TRUE (callback.getReceived().empty());
    EXPECT_EQ (link->getCurrentMidiInput(), 5);
    EXPECT_EQ (link->getCurrentMidiInputName(), "");
}

TEST_F (PortsTest, APositionIsLookedUpInTheSystemsListOfTheMoment)
{
    ports->setSystemPorts ({ "In B", "In A" }, { "Out B", "Out A" });

    link->setMidiInput (0);
    link->setMidiOutput (0);

    EXPECT_EQ (link->getCurrentMidiInputName(), "In B");
    EXPECT_EQ (ports->getOutputEvents(), juce::StringArray { "open Out B" });
}

TEST_F (PortsTest, AfterStopNothingArrivesNothingPendingIsAppliedAndNothingLeaves)
{
    openPorts();
    link->setCommandChannel (3);
    parse (hereReplyFrame (0x02, 5, 7, 1, 0, 1));
    parse (patchDumpFrame (0x02, 0, 7, SimulatedLanterra::makeFactoryPatch (0, 7)));

    link->stop();
    deliverFromBothInputs();
    applyDelivered();
    parse (hereReplyFrame (0x02, 5, 7, 1, 0, 1));
    applyDelivered();
    link->SetRemotePatch (1);

    EXPECT_TRUE (listener.events.empty());
    EXPECT_EQ (patchBytes (mainBank.patches[7]), patchBytes (VelmoraPatch {}));
    EXPECT_TRUE (callback.getReceived().empty());
    EXPECT_EQ (ports->getOpenOutputCount(), 0);
    EXPECT_TRUE (sentToDevice().empty());
    EXPECT_EQ (link->getCurrentMidiInput(), -1);
}

TEST_F (PortsTest, DestroyingTheLinkWithEffectsPendingIsSafe)
{
    openPorts();
    link->setCommandChannel (3);
    parse (patchDumpFrame (0x02, 0, 7, VelmoraPatch {}));

    callback.link = nullptr;
    link.reset();
    runMessageLoopUntilIdle();

    EXPECT_TRUE (listener.events.empty());
}

// The program's own ports. These machines have no MIDI service: whatever the
// system lists, a position past its end opens nothing.
TEST (SystemPortsTest, APositionPastTheSystemsListOpensNothing)
{
    VelmoraBank bank {};
    RecordingListener listener;
    ForwardingCallback callback;
    DeviceLink link (bank, callback, listener);
    const int inputs = link.getMidiInputNames().size();
    const int outputs = link.getMidiOutputNames().size();

    link.setMidiInput (inputs);
    link.setMidiOutput (outputs);
    link.SendKeyboardNote (60, 100);

    EXPECT_EQ (link.getCurrentMidiInputName(), "");
    EXPECT_FALSE (link.hasOutput());
    link.stop();
}
