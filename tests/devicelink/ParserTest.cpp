#include "DeviceLinkFixture.h"

namespace
{
    const VelmoraPatch incoming = SimulatedLanterra::makeFactoryPatch (9, 5);
    const VelmoraPatch other = SimulatedLanterra::makeFactoryPatch (2, 6);

    Bytes cutTo (Bytes bytes, size_t length)
    {
        bytes.resize (length);
        return bytes;
    }

    const Bytes reply { 0xF0, 0x62, 0x02, 0x04, 0x02, 0x05, 0x07, 0x01, 0x00, 0x01, 0xF7 };
    const Bytes dumpOfPatch5 = patchDumpFrame (0x02, 0x09, 5, incoming);

    struct ParseCase
    {
        const char* name;
        int commandChannel;
        Bytes message;
        std::vector<int> storedPatches;      // which patches now hold what was sent
        std::vector<std::string> events;
        int patchesReceived;
        bool found;
    };

    const ParseCase parseCases[] = {
        { "dump on the command channel; its bank byte makes no difference", 3, dumpOfPatch5,
          { 5 }, { "stored" }, 1, false },
        { "dump on another channel", 3, patchDumpFrame (0x03, 0x09, 5, incoming), {}, {}, 0, false },
        { "dump without command channel", 0, dumpOfPatch5, {}, {}, 0, false },
        { "dump without command channel on channel byte FF", 0, patchDumpFrame (0xFF, 0, 5, incoming),
          {}, {}, 0, false },
        { "dump with patch byte C8", 3, patchDumpFrame (0x02, 0x09, 0xC8, incoming), {}, {}, 0, false },
        { "dump with patch byte 80, one past the last patch", 3, patchDumpFrame (0x02, 0x09, 0x80, incoming),
          {}, {}, 0, false },
        { "dump cut before its last patch byte", 3, cutTo (dumpOfPatch5, 294), {}, {}, 0, false },
        { "dump without its F7", 3, cutTo (dumpOfPatch5, 295), { 5 }, { "stored" }, 1, false },
        { "200-byte message claiming a dump", 3, cutTo (dumpOfPatch5, 200), {}, {}, 0, false },
        { "reply", 3, reply, {}, { "reply 2 5 1 0 1" }, 0, true },
        { "reply without command channel", 0, reply, {}, { "reply 2 5 1 0 1" }, 0, true },
        { "reply on another channel than ours", 9, reply, {}, { "reply 2 5 1 0 1" }, 0, true },
        { "reply cut before its clock byte", 3, cutTo (reply, 9), {}, {}, 0, false },
        { "reply without its F7", 3, cutTo (reply, 10), {}, { "reply 2 5 1 0 1" }, 0, true },
        { "reply with bytes above 7F", 3, { 0xF0, 0x62, 0x02, 0x04, 0x8F, 0xFF, 0x00, 0x80, 0x90, 0xA0, 0xF7 },
          {}, { "reply 143 255 128 144 160" }, 0, true },
        { "wrong second header byte", 3, { 0xF0, 0x62, 0x03, 0x04, 0x02, 0x05, 0x07, 0x01, 0x00, 0x01, 0xF7 },
          {}, {}, 0, false },
        { "wrong first header byte stops the whole message", 3, joined ({ { 0xF0, 0x63, 0x02 }, dumpOfPatch5 }), {}, {}, 0, false },
        { "frame ending before its channel byte", 3, { 0xF0, 0x62, 0x02, 0x04 }, {}, {}, 0, false },
        { "bytes before the first F0 and other operations are passed over", 3,
          joined ({ { 0x01, 0x62, 0x02 }, { 0xF0, 0x62, 0x02, 0x06, 0x02, 0xF7 }, { 0xF0, 0x62, 0x02, 0x00, 0x02, 0x05, 0xF7 },
                    dumpOfPatch5, reply }),
          { 5 }, { "reply 2 5 1 0 1", "stored" }, 1, true },
        { "two dumps in one message are reported once", 3,
          joined ({ dumpOfPatch5, patchDumpFrame (0x02, 0, 6, other) }), { 5, 6 }, { "stored" }, 2, false },
        { "a bad frame after a dump keeps the dump but ends the message unreported", 3,
          joined ({ dumpOfPatch5, patchDumpFrame (0x05, 0, 6, other), reply }), { 5 }, {}, 1, false },
        { "no F0 at all: an end of message without stores", 3, { 0x01, 0x02, 0x03 }, {}, {}, 0, false },
    };
}

class ParserTest : public DeviceLinkFixture
{
};

TEST_F (ParserTest, EachCaseHasExactlyItsEffects)
{
    for (const auto& c : parseCases)
    {
        SCOPED_TRACE (c.name);
        mainBankWithRoom = {};
        listener.events.clear();
        link->RequestPatch (-1, -1); // resets the counter
        link->FindCommandChannel();  // clears the found flag; no answer comes
        link->setCommandChannel (c.commandChannel);

        parse (c.message);
        EXPECT_EQ (link->isDeviceFound(), c.found) << "the flag is set on the input thread, before any hand-over";
        applyDelivered();

        EXPECT_EQ (listener.events, c.events);
        EXPECT_EQ (link->getPatchesReceived(), c.patchesReceived);

        for (int p = 0; p < 128; ++p)
        {
            const bool shouldHold = std::find (c.storedPatches.begin(), c.storedPatches.end(), p) != c.storedPatches.end();
            const auto expected = ! shouldHold ? VelmoraPatch {} : p == 5 ? incoming : other;
            EXPECT_EQ (patchBytes (mainBank.patches[(size_t) p]), patchBytes (expected)) << "patch " << p;
        }

        EXPECT_EQ (patchBytes (mainBankWithRoom.pastTheEnd), patchBytes (VelmoraPatch {})) << "written past the last patch";
    }
}

TEST_F (ParserTest, A128thDumpCompletesTheDownloadOnceAndTheCountStartsAgain)
{
    link->setCommandChannel (3);
    link->RequestBank (0);

    for (int p = 0; p < 128; ++p)
        parse (patchDumpFrame (0x02, 0, p, SimulatedLanterra::makeFactoryPatch (4, p)));

    applyDelivered();

    std::vector<std::string> expected (128, "stored");
    expected.push_back ("complete");
    EXPECT_EQ (listener.events, expected);
    EXPECT_EQ (link->getPatchesReceived(), 0);

    for (int p = 0; p < 128; ++p)
        EXPECT_EQ (patchBytes (mainBank.patches[(size_t) p]), patchBytes (SimulatedLanterra::makeFactoryPatch (4, p)));

    parse (patchDumpFrame (0x02, 0, 0, VelmoraPatch {}));
    applyDelivered();
    EXPECT_EQ (link->getPatchesReceived(), 1);
}

TEST_F (ParserTest, TheCountIsTestedAtTheEndOfEveryMessageNotOnlyAfterDumps)
{
    link->setCommandChannel (3);

    for (int p = 0; p < 127; ++p)
        parse (patchDumpFrame (0x02, 0, p, VelmoraPatch {}));

    // The 128th store comes in a message that ends badly: no end of message, no count test.
    parse (joined ({ patchDumpFrame (0x02, 0, 127, VelmoraPatch {}), { 0xF0, 0x62, 0x03 } }));
    applyDelivered();
    EXPECT_EQ (link->getPatchesReceived(), 128);
    EXPECT_NE (listener.events.back(), "complete");

    listener.events.clear();
    parse (reply);
    applyDelivered();

    EXPECT_EQ (listener.events, (std::vector<std::string> { "reply 2 5 1 0 1", "complete" }));
    EXPECT_EQ (link->getPatchesReceived(), 0);
}

TEST_F (ParserTest, MessagesThroughTheInputArriveInOrder)
{
    openPorts();
    link->setCommandChannel (3);

    for (const auto& message : { dumpOfPatch5, reply, patchDumpFrame (0x02, 0, 6, other) })
        ports->deliver ("In A", message);

    applyDelivered();

    EXPECT_EQ (listener.events, (std::vector<std::string> { "stored", "reply 2 5 1 0 1", "stored" }));
    EXPECT_EQ (patchBytes (mainBank.patches[6]), patchBytes (other));
}
