#include "DeviceLinkFixture.h"

// The whole road: commands out through "Out A" to a simulated device on
// channel 5, its answers back through "In A" and the input thread.
class RoadTest : public DeviceLinkFixture
{
protected:
    RoadTest()
    {
        device = std::make_unique<SimulatedLanterra> (*ports, "Out A", "In A", 5);
        openPorts();

        // A pause lasts until the device's answer is in, as it would be after 0.25 s.
        link->setPauseHandlerForTesting ([this] (juce::uint64 ticks)
        {
            pauses.push_back (ticks);
            device->waitUntilIdle();
        });
    }

    std::vector<Bytes> queriesSent() const
    {
        std::vector<Bytes> queries;

        for (const auto& message : device->receivedMessages)
            if (message.size() > 3 && message[3] == 0x03)
                queries.push_back (message);

        return queries;
    }

    std::unique_ptr<SimulatedLanterra> device;
};

TEST_F (RoadTest, TheSearchStopsAtTheDevicesChannel)
{
    device->currentBank = 7;
    device->sensing = 1;
    device->aftertouch = 1;
    device->clock = 0;
    receiveOneDump();
    listener.events.clear();

    EXPECT_EQ (link->FindCommandChannel(), 4);

    EXPECT_EQ (queriesSent().size(), 5u);
    EXPECT_EQ (queriesSent().back(), (Bytes { 0xF0, 0x62, 0x02, 0x03, 0x04, 0xF7 }));
    EXPECT_EQ (link->getPatchesReceived(), 0);
    EXPECT_EQ (link->getCommandChannel(), 3);

    applyDelivered();
    EXPECT_EQ (listener.events, std::vector<std::string> { "reply 4 7 1 1 0" });
}

TEST_F (RoadTest, TheSearchFindsTheDeviceOnAnyChannel)
{
    for (int channel : { 1, 2, 16 })
    {
        SCOPED_TRACE (channel);
        device.reset();
        device = std::make_unique<SimulatedLanterra> (*ports, "Out A", "In A", channel);

        EXPECT_EQ (link->FindCommandChannel(), channel - 1);
        EXPECT_EQ (queriesSent().size(), (size_t) channel);
    }
}

TEST_F (RoadTest, LoadBankFillsTheMainBankAndCompletesOnce)
{
    link->setCommandChannel (5);

    link->RequestBank (3);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! listener.events.empty() && listener.events.back() == "complete"; }));
    applyDelivered();

    std::vector<std::string> expected (128, "stored");
    expected.push_back ("complete");
    EXPECT_EQ (listener.events, expected);
    EXPECT_EQ (patchBytes (mainBank.patches[0]), patchBytes (device->banks[3].patches[0]));
    EXPECT_EQ (std::memcmp (&mainBank, &device->banks[3], sizeof (VelmoraBank)), 0);
    EXPECT_EQ (link->getPatchesReceived(), 0);
}

TEST_F (RoadTest, LoadPatchFillsThatPatchAlone)
{
    link->setCommandChannel (5);

    link->RequestPatch (2, 10);
    applyDelivered();

    EXPECT_EQ (device->receivedMessages.back(), (Bytes { 0xF0, 0x62, 0x02, 0x02, 0x04, 0x02, 0x0A, 0xF7 }));
    EXPECT_EQ (listener.events, std::vector<std::string> { "stored" });
    EXPECT_EQ (link->getPatchesReceived(), 1);

    for (int p = 0; p < 128; ++p)
        EXPECT_EQ (patchBytes (mainBank.patches[(size_t) p]),
                   patchBytes (p == 10 ? device->banks[2].patches[10] : VelmoraPatch {}));
}

TEST_F (RoadTest, SendBankLeavesTheDevicesBankEqualToTheMainBank)
{
    link->setCommandChannel (5);

    for (int p = 0; p < 128; ++p)
        mainBank.patches[(size_t) p] = SimulatedLanterra::makeFactoryPatch (12, p);

    EXPECT_EQ (link->SendBank (6), DeviceLink::UploadResult::completed);

    EXPECT_EQ (std::memcmp (&device->banks[6], &mainBank, sizeof (VelmoraBank)), 0);
    EXPECT_EQ (pauses, std::vector<juce::uint64> (128, 350000));
}

TEST_F (RoadTest, SendPatchStoresOnePatchOnTheDevice)
{
    link->setCommandChannel (5);
    mainBank.patches[20] = SimulatedLanterra::makeFactoryPatch (0, 99);

    link->SendPatch (1, 20);

    EXPECT_EQ (patchBytes (device->banks[1].patches[20]), patchBytes (mainBank.patches[20]));
    EXPECT_EQ (patchBytes (device->banks[1].patches[21]), patchBytes (SimulatedLanterra::makeFactoryPatch (1, 21)));
}

TEST_F (RoadTest, TheSettingCommandsReachTheDevice)
{
    link->setCommandChannel (5);

    link->SetRemoteBank (11);
    link->SetRemotePatch (42);
    link->SendFilterSwitches (0, 1, 0);
    link->StoreStartupDefaults();
    link->ChangeCommandChannel (9);

    EXPECT_EQ (device->currentBank, 11);
    EXPECT_EQ (device->currentPatch, 42);
    EXPECT_EQ (device->sensing, 0);
    EXPECT_EQ (device->aftertouch, 1);
    EXPECT_EQ (device->clock, 0);
    EXPECT_EQ (device->defaultsStoredCount, 1);
    EXPECT_EQ (device->commandChannel, 9);

    // The link stays on channel 5 until told otherwise; the device no longer listens there.
    link->SetRemotePatch (1);
    EXPECT_EQ (device->currentPatch, 42);
    EXPECT_EQ (link->FindCommandChannel(), 8);
}

TEST_F (RoadTest, KeyboardNotesReachTheDeviceOnItsChannel)
{
    link->setCommandChannel (5);

    link->SendKeyboardNote (60, 100);
    link->SendKeyboardNote (60, 0);

    EXPECT_EQ (device->receivedBytes, (Bytes { 0x94, 0x3C, 0x64, 0x94, 0x3C, 0x00 }));
}
