#include "DeviceLinkFixture.h"

#include <thread>

namespace
{
    Bytes replyFromChannel (int channel)
    {
        return { 0xF0, 0x62, 0x02, 0x04, (juce::uint8) channel, 0x01, 0x00, 0x01, 0x01, 0x00, 0xF7 };
    }

    // A patch that carries a number in its first four name bytes.
    VelmoraPatch markedPatch (juce::uint32 marker)
    {
        VelmoraPatch patch {};
        std::memcpy (patch.name.data(), &marker, sizeof (marker));
        patch.slots[3].bytes[4] = 0xF0; // payload bytes that look like frame starts must not confuse the scan
        patch.slots[3].bytes[5] = 0x62;
        return patch;
    }

    juce::uint32 markerOf (const VelmoraPatch& patch)
    {
        juce::uint32 marker;
        std::memcpy (&marker, patch.name.data(), sizeof (marker));
        return marker;
    }

    // A run of messages as a device (and a noisy line) might send them, and
    // what the panel must be told for them, computed independently of the parser.
    struct Traffic
    {
        std::vector<Bytes> messages;
        std::vector<std::string> expectedEvents;
    };

    Traffic makeTraffic (int count, int channelByte)
    {
        Traffic traffic;
        juce::Random random (1234);
        juce::uint32 marker = 0;
        int received = 0;

        auto dump = [&] (Bytes& message)
        {
            ++marker;
            ++received;
            const auto frame = patchDumpFrame (channelByte, 0, (int) (marker % 128), markedPatch (marker));
            message.insert (message.end(), frame.begin(), frame.end());
        };

        auto endOfMessage = [&] (bool stored)
        {
            if (stored)
                traffic.expectedEvents.push_back ("stored " + std::to_string (marker) + " " + std::to_string (received));

            if (received >= 128)
            {
                received = 0;
                traffic.expectedEvents.push_back ("complete");
            }
        };

        for (int i = 0; i < count; ++i)
        {
            Bytes message;

            switch (random.nextInt (6))
            {
                case 0:
                    dump (message);
                    endOfMessage (true);
                    break;

                case 1:
                    dump (message);
                    dump (message);
                    endOfMessage (true);
                    break;

                case 2:
                {
                    const int channel = random.nextInt (16);
                    message = replyFromChannel (channel);
                    traffic.expectedEvents.push_back ("reply " + std::to_string (channel) + " 1 1 1 0");
                    endOfMessage (false);
                    break;
                }

                case 3: // junk with a wrong header: the message stops there
                    message = { 0xF0, 0x11, 0x22, 0x33, 0x44, 0x55, 0xF7 };
                    break;

                case 4: // a dump cut short
                {
                    message = patchDumpFrame (channelByte, 0, 1, markedPatch (999999));
                    message.resize ((size_t) random.nextInt ({ 5, 295 }));
                    break;
                }

                default: // no frame at all: only the count test
                    message = { 0x01, 0x02, 0xF7 };
                    endOfMessage (false);
                    break;
            }

            traffic.messages.push_back (message);
        }

        return traffic;
    }
}

class HandOverTest : public DeviceLinkFixture
{
protected:
    HandOverTest()
    {
        link->setCommandChannel (3);
        link->setMidiInput (0);

        // The newest marker in the bank is the one of the store just applied,
        // as long as stores are applied once each and in order.
        listener.onStored = [this]
        {
            juce::uint32 newest = 0;

            for (const auto& patch : mainBank.patches)
                newest = std::max (newest, markerOf (patch));

            return "stored " + std::to_string (newest) + " " + std::to_string (link->getPatchesReceived());
        };
    }

    std::thread deliverFromAnotherThread (const std::vector<Bytes>& messages)
    {
        return std::thread ([this, &messages]
        {
            for (size_t i = 0; i < messages.size(); ++i)
            {
                ports->deliver ("In A", juce::MidiMessage (messages[i].data(), (int) messages[i].size()));

                if (i % 64 == 0)
                    std::this_thread::yield();
            }
        });
    }
};

TEST_F (HandOverTest, TenThousandMessagesAreAppliedOnceEachInArrivalOrder)
{
    const auto traffic = makeTraffic (10000, 0x02);
    auto producer = deliverFromAnotherThread (traffic.messages);

    dispatchUntil ([&] { return listener.events.size() >= traffic.expectedEvents.size(); });
    producer.join();
    applyDelivered();

    EXPECT_EQ (listener.events, traffic.expectedEvents);
}

TEST_F (HandOverTest, NothingIsAppliedAfterStop)
{
    const auto traffic = makeTraffic (10000, 0x02);
    auto producer = deliverFromAnotherThread (traffic.messages);

    dispatchUntil ([&] { return listener.events.size() >= 1000; });
    link->stop();
    const auto eventsAtStop = listener.events;

    producer.join();
    applyDelivered();

    EXPECT_EQ (listener.events, eventsAtStop);
    ASSERT_LE (eventsAtStop.size(), traffic.expectedEvents.size());
    EXPECT_TRUE (std::equal (eventsAtStop.begin(), eventsAtStop.end(), traffic.expectedEvents.begin()));
}

// The panel answers a completed download with a modal box, whose loop runs the
// message thread meanwhile; what is applied then must still come after it.
TEST_F (HandOverTest, AListenerRunningAModalLoopCannotReorderTheEffects)
{
    for (int p = 0; p < 128; ++p)
        parse (patchDumpFrame (0x02, 0, p, markedPatch ((juce::uint32) p + 1)));

    for (int channel : { 1, 2, 3 })
        parse (replyFromChannel (channel));

    std::vector<std::string> expected;

    for (int p = 0; p < 128; ++p)
        expected.push_back ("stored " + std::to_string (p + 1) + " " + std::to_string (p + 1));

    expected.push_back ("complete");

    for (int channel : { 1, 2, 3, 4, 5 })
        expected.push_back ("reply " + std::to_string (channel) + " 1 1 1 0");

    bool allAppliedWhileUp = false;
    listener.onComplete = [&]
    {
        const std::vector<Bytes> later { replyFromChannel (4), replyFromChannel (5) };
        auto producer = deliverFromAnotherThread (later);
        allAppliedWhileUp = dispatchUntil ([&] { return listener.events.size() == expected.size(); }, 10000);
        producer.join();
    };

    dispatchUntil ([&] { return listener.events.size() >= expected.size(); });
    applyDelivered();

    EXPECT_TRUE (allAppliedWhileUp);
    EXPECT_EQ (listener.events, expected);
}
