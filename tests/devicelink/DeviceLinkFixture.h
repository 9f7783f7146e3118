#pragma once

#include "banks/DeviceLink.h"
#include "support/PromptRecorder.h"
#include "support/SimulatedLanterra.h"
#include "support/VirtualMidiPorts.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using Bytes = std::vector<juce::uint8>;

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

inline Bytes patchBytes (const VelmoraPatch& patch)
{
    const auto* raw = reinterpret_cast<const juce::uint8*> (&patch);
    return Bytes (raw, raw + sizeof (VelmoraPatch));
}

// F0 62 02 01 cc bb pp, the patch, F7.
inline Bytes patchDumpFrame (int channelByte, int bank, int patch, const VelmoraPatch& payload)
{
    Bytes frame { 0xF0, 0x62, 0x02, 0x01, (juce::uint8) channelByte, (juce::uint8) bank, (juce::uint8) patch };
    const auto body = patchBytes (payload);
    frame.insert (frame.end(), body.begin(), body.end());
    frame.push_back (0xF7);
    return frame;
}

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

    // Runs the message loop until the condition holds; false on a (generous) timeout.
    static bool dispatchUntil (const std::function<bool()>& condition, int timeoutMs = 30000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }

        return true;
    }

    // Lets every message delivered so far reach the message thread and be
    // applied: the hand-over's own message was posted before this marker.
    void applyDelivered()
    {
        ports->waitUntilDelivered();
        dispatchPosted();
    }

    // Runs every message posted to the message thread so far.
    static void dispatchPosted()
    {
        auto reached = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([reached] { reached->store (true); });
        ASSERT_TRUE (dispatchUntil ([reached] { return reached->load(); }));
    }

    void parse (const Bytes& message)
    {
        link->ProcessSysex (message.data(), (int) message.size());
    }

    VelmoraBank mainBank {};
    RecordingListener listener;
    ForwardingCallback callback;
    PromptRecorder prompts;
    std::vector<juce::uint64> pauses;
    VirtualMidiPorts* ports = nullptr;
    std::unique_ptr<DeviceLink> link;
};
