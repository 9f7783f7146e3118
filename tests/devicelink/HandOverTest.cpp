#include "DeviceLinkFixture.h"

#include <thread>

namespace
{
    Bytes replyFromChannel (int channel)
    {
        return hereReplyFrame (channel, 1, 0, 1, 1, 0);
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
                ports->deliver ("In A", messages[i]);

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

    runMessageLoopUntil ([&] { return listener.events.size() >= traffic.expectedEvents.size(); });
    producer.join();
    applyDelivered();

    EXPECT_EQ (listener.events, traffic.expectedEvents);
}

TEST_F (HandOverTest, NothingIsAppliedAfterStop)
{
    const auto traffic = makeTraffic (10000, 0x02);
    auto producer = deliverFromAnotherThread (traffic.messages);

    runMessageLoopUntil ([&] { return listener.events.size() >= 1000; });
    link->stop();
    const auto eventsAtStop = listener.events;

    producer.join();
    applyDelivered();

    EXPECT_EQ (listener.events, eventsAtStop);
    ASSERT_LE (eventsAtStop.size(), traffic.expectedEvents.size());
    EXPECT_TRUE (std::equal (eventsAtStop.begin(), eventsAtStop.end(), traffic.expectedEvents.begin()));
}

namespace
{
    struct ModalBoxCase
    {
        const char* name;
        std::vector<int> repliesArrivingWhileUp;   // the channels of replies that come while the box is up
    };

    void PrintTo (const ModalBoxCase& c, std::ostream* out)
    {
        *out << c.name;
    }

    const ModalBoxCase modalBoxCases[] = {
        { "NewRepliesArriveWhileTheBoxIsUp", { 4, 5 } },
        // Nothing new posts an update then: the effects already queued must go on by themselves.
        { "NothingArrivesWhileTheBoxIsUp", {} },
    };
}

class ModalBoxTest : public HandOverTest, public testing::WithParamInterface<ModalBoxCase> {};

// The panel answers a completed download with a modal box, whose loop runs the
// message thread meanwhile; what is applied then must still come after it.
TEST_P (ModalBoxTest, AListenerRunningAModalLoopCannotReorderOrHoldUpTheEffects)
{
    const auto& arriving = GetParam().repliesArrivingWhileUp;

    for (int p = 0; p < 128; ++p)
        parse (patchDumpFrame (0x02, 0, p, markedPatch ((juce::uint32) p + 1)));

    for (int channel : { 1, 2, 3 })
        parse (replyFromChannel (channel));

    std::vector<std::string> expected;

    for (int p = 0; p < 128; ++p)
        expected.push_back ("stored " + std::to_string (p + 1) + " " + std::to_string (p + 1));

    expected.push_back ("complete");

    for (int channel : { 1, 2, 3 })
        expected.push_back ("reply " + std::to_string (channel) + " 1 1 1 0");

    for (int channel : arriving)
        expected.push_back ("reply " + std::to_string (channel) + " 1 1 1 0");

    bool allAppliedWhileUp = false;
    listener.onComplete = [&]
    {
        std::vector<Bytes> later;

        for (int channel : arriving)
            later.push_back (replyFromChannel (channel));

        auto producer = deliverFromAnotherThread (later);
        allAppliedWhileUp = runMessageLoopUntil ([&] { return listener.events.size() == expected.size(); }, 10000);
        producer.join();
    };

    runMessageLoopUntil ([&] { return listener.events.size() >= expected.size(); });
    applyDelivered();

    EXPECT_TRUE (allAppliedWhileUp);
    EXPECT_EQ (listener.events, expected);
}

INSTANTIATE_TEST_SUITE_P (HandOver, ModalBoxTest, testing::ValuesIn (modalBoxCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
