// The frames alone, without a link or a port.

#include "DeviceLinkFixture.h"

#include "banks/DeviceMessages.h"

#include <optional>
#include <ostream>
#include <tuple>

namespace
{
    Bytes bytesOf (const DeviceMessages::Message& message)
    {
        return Bytes (message.begin(), message.end());
    }

    Bytes cutTo (Bytes bytes, size_t length)
    {
        bytes.resize (length);
        return bytes;
    }

    struct BuildCase
    {
        const char* name;
        DeviceMessages::Message built;
        Bytes expected;
    };

    // Channel messages carry channel 1: the send operation alone sets their channel.
    const BuildCase buildCases[] = {
        { "bank request", DeviceMessages::makeBankRequest (2, 5), { 0xF0, 0x62, 0x02, 0x00, 0x02, 0x05, 0xF7 } },
        { "patch request", DeviceMessages::makePatchRequest (2, 5, 10),
          { 0xF0, 0x62, 0x02, 0x02, 0x02, 0x05, 0x0A, 0xF7 } },
        { "find query", DeviceMessages::makeFindQuery (15), { 0xF0, 0x62, 0x02, 0x03, 0x0F, 0xF7 } },
        { "set channel", DeviceMessages::makeSetChannelCommand (1, 8), { 0xF0, 0x62, 0x02, 0x05, 0x01, 0x08, 0xF7 } },
        { "store defaults", DeviceMessages::makeStoreDefaultsCommand (0), { 0xF0, 0x62, 0x02, 0x06, 0x00, 0xF7 } },
        { "filter switches", DeviceMessages::makeFilterSwitchesCommand (3, 1, 0, 1),
          { 0xF0, 0x62, 0x02, 0x07, 0x03, 0x01, 0x00, 0x01, 0xF7 } },
        { "values keep their low eight bits", DeviceMessages::makeBankRequest (0x102, 0x10D),
          { 0xF0, 0x62, 0x02, 0x00, 0x02, 0x0D, 0xF7 } },
        { "bank select", DeviceMessages::makeBankSelect (13), { 0xB0, 0x00, 0x0D } },
        { "program change", DeviceMessages::makeProgramChange (127), { 0xC0, 0x7F } },
    };

    // What a test expects readFrame to find; patch bytes are checked apart.
    struct Read
    {
        int operation, channel, bank, patch, sensing, aftertouch, clock, length;

        bool operator== (const Read& other) const
        {
            return std::tie (operation, channel, bank, patch, sensing, aftertouch, clock, length)
                == std::tie (other.operation, other.channel, other.bank, other.patch, other.sensing,
                             other.aftertouch, other.clock, other.length);
        }
    };

    std::optional<Read> summaryOf (const std::optional<DeviceMessages::Frame>& frame)
    {
        if (! frame.has_value())
            return std::nullopt;

        return Read { frame->operation, frame->channel, frame->bank, frame->patch,
                      frame->sensing, frame->aftertouch, frame->clock, frame->length };
    }

    void PrintTo (const Read& read, std::ostream* out)
    {
        *out << "op " << read.operation << " channel " << read.channel << " bank " << read.bank << " patch "
             << read.patch << " switches " << read.sensing << " " << read.aftertouch << " " << read.clock
             << " length " << read.length;
    }

    const VelmoraPatch payload = SimulatedLanterra::makeFactoryPatch (9, 5);
    const Bytes reply { 0xF0, 0x62, 0x02, 0x04, 0x02, 0x05, 0x07, 0x01, 0x00, 0x01, 0xF7 };
    const Bytes dump = patchDumpFrame (0x02, 0x09, 5, payload);

    struct ReadCase
    {
        const char* name;
        Bytes frame;
        std::optional<Read> expected;
    };

    const ReadCase readCases[] = {
        { "here reply; its patch byte is not read", reply, Read { 4, 2, 5, 0, 1, 0, 1, 10 } },
        { "here reply without its F7", cutTo (reply, 10), Read { 4, 2, 5, 0, 1, 0, 1, 10 } },
        { "here reply cut before its clock byte", cutTo (reply, 9), std::nullopt },
        { "patch dump", dump, Read { 1, 2, 9, 5, 0, 0, 0, 295 } },
        { "patch dump without its F7", cutTo (dump, 295), Read { 1, 2, 9, 5, 0, 0, 0, 295 } },
        { "patch dump cut before its last patch byte", cutTo (dump, 294), std::nullopt },
        { "patch number out of range is the parser's to refuse", patchDumpFrame (0x02, 0, 0xC8, payload),
          Read { 1, 2, 0, 200, 0, 0, 0, 295 } },
        { "other operation: only its channel byte is read", { 0xF0, 0x62, 0x02, 0x09, 0x0F },
          Read { 9, 15, 0, 0, 0, 0, 0, 5 } },
        { "ends before its channel byte", { 0xF0, 0x62, 0x02, 0x04 }, std::nullopt },
        { "wrong first header byte", { 0xF0, 0x63, 0x02, 0x04, 0x02, 0x05, 0x07, 0x01, 0x00, 0x01, 0xF7 },
          std::nullopt },
        { "wrong second header byte", { 0xF0, 0x62, 0x03, 0x04, 0x02, 0x05, 0x07, 0x01, 0x00, 0x01, 0xF7 },
          std::nullopt },
    };
}

TEST (DeviceMessagesTest, EachBuilderMakesItsExactBytes)
{
    for (const auto& c : buildCases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (bytesOf (c.built), c.expected);
    }
}

TEST (DeviceMessagesTest, PatchDumpCarriesThePatchByteForByteAndReadsBackWhole)
{
    auto patch = payload;
    patch.name = { 'N', 'a', 'm', 'e', 0xE9 };
    patch.slots[0].bytes[8] = 131; // bank high A, "OB1": no seven-bit packing

    const auto built = bytesOf (DeviceMessages::makePatchDump (0x02, 5, 10, patch));
    ASSERT_EQ (built, patchDumpFrame (0x02, 5, 10, patch));

    const auto frame = DeviceMessages::readFrame (built.data(), (int) built.size());
    ASSERT_TRUE (frame.has_value());
    EXPECT_EQ (frame->patch, 10);
    EXPECT_EQ (Bytes (frame->patchBytes, frame->patchBytes + sizeof (VelmoraPatch)), patchBytes (patch));
}

TEST (DeviceMessagesTest, ReadFrameReadsWhatItsOperationCarriesAndNothingPastTheBuffer)
{
    for (const auto& c : readCases)
    {
        SCOPED_TRACE (c.name);
        const auto frame = DeviceMessages::readFrame (c.frame.data(), (int) c.frame.size());

        EXPECT_EQ (summaryOf (frame), c.expected);

        if (frame.has_value() && frame->operation == DeviceMessages::patchDump)
        {
            EXPECT_EQ (frame->patchBytes, c.frame.data() + 7);
        }
    }
}
