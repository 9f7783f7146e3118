#pragma once

#include "banks/DeviceLink.h"
#include "support/LanterraFrames.h"
#include "support/MessageLoop.h"
#include "support/PromptRecorder.h"
#include "support/SimulatedLanterra.h"
#include "support/VirtualMidiPorts.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// What the panel would be told, as text, in order.
class RecordingListener : public DeviceLink::Listener
{
public:
    void patchesStored() override
    {
        events.push_back (onStored ? onStored() : std::string ("stored"));
    }

    void hereReplyReceived (int channel, int bank, int sensing, int aftertouch, int clock) override
    {
        events.push_back ("reply " + std::to_string (channel) + " " + std::to_string (bank) + " "
                          + std::to_string (sensing) + " " + std::to_string (aftertouch) + " "
                          + std::to_string (clock));
    }

    void bankDownloadComplete() override
    {
        events.push_back ("complete");

        if (onComplete)
            onComplete();
    }

    std::vector<std::string> events;
    std::function<std::string()> onStored;  // the text to record for patchesStored
    std::function<void()> onComplete;       // runs inside bankDownloadComplete, as a modal box would
};

// The panel's MIDI callback: system exclusive goes to the parser, the rest is
// only recorded. Runs on the input thread.
class ForwardingCallback : public juce::MidiInputCallback
{
public:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        const auto* raw = message.getRawData();
        const int size = message.getRawDataSize();

        {
            const std::lock_guard<std::mutex> guard (lock);
            received.emplace_back (raw, raw + size);
        }

        if (link != nullptr && size > 0 && raw[0] == 0xF0)
            link->ProcessSysex (raw, size);
    }

    std::vector<Bytes> getReceived()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return received;
    }

    DeviceLink* link = nullptr;

private:
    std::mutex lock;
    std::vector<Bytes> received;
};

inline Bytes joined (std::initializer_list<Bytes> parts)
{
    Bytes all;

    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());

    return all;
}

// A DeviceLink on virtual ports "In A", "In B" / "Out A", "Out B", with the
// pauses recorded instead of spent. Nothing is opened until a test does so.
class DeviceLinkFixture : public testing::Test
{
protected:
    DeviceLinkFixture()
    {
        auto virtualPorts = std::make_unique<VirtualMidiPorts> (juce::StringArray { "In A", "In B" },
                                                                juce::StringArray { "Out A", "Out B" });
        ports = virtualPorts.get();
        link = std::make_unique<DeviceLink> (mainBank, callback, listener, std::move (virtualPorts));
        callback.link = link.get();
        link->setPauseHandlerForTesting ([this] (juce::uint64 ticks) { pauses.push_back (ticks); });
    }

    // Opens "Out A" and "In A".
    void openPorts()
    {
        link->setMidiOutput (0);
        link->setMidiInput (0);
    }

    std::vector<Bytes> sentToDevice() const
    {
        return ports->getSentBytes ("Out A");
    }

    // Lets every message delivered so far reach the message thread and be
    // applied: the hand-over has posted its own message by the time delivery ends.
    void applyDelivered()
    {
        ports->waitUntilDelivered();
        runMessageLoopUntilIdle();
    }

    // Puts the command channel on 3 and has one dump on it stored, so that
    // something stands in the received count.
    void receiveOneDump()
    {
        link->setCommandChannel (3);
        parse (patchDumpFrame (0x02, 0, 1, VelmoraPatch {}));
        applyDelivered();
        EXPECT_EQ (link->getPatchesReceived(), 1);
    }

    void parse (const Bytes& message)
    {
        link->ProcessSysex (message.data(), (int) message.size());
    }

    // The Main bank with a patch's room after it: a write past its end lands
    // there, where a test can see it, and not in the rest of the fixture.
    struct BankWithRoomAfterIt
    {
        VelmoraBank bank {};
        VelmoraPatch pastTheEnd {};
    };
    static_assert (sizeof (BankWithRoomAfterIt) == sizeof (VelmoraBank) + sizeof (VelmoraPatch));

    BankWithRoomAfterIt mainBankWithRoom;
    VelmoraBank& mainBank = mainBankWithRoom.bank;
    RecordingListener listener;
    ForwardingCallback callback;
    PromptRecorder prompts;
    std::vector<juce::uint64> pauses;
    VirtualMidiPorts* ports = nullptr;
    std::unique_ptr<DeviceLink> link;
};
