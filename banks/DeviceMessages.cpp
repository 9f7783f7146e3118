#include "DeviceMessages.h"

#include <cstring>
#include <initializer_list>

namespace DeviceMessages
{
    namespace
    {
        constexpr juce::uint8 maker = 0x62;
        constexpr juce::uint8 model = 0x02;

        constexpr int channelOffset = 4;
        constexpr int patchOffset = 6;
        constexpr int payloadOffset = 7;
        constexpr int patchDumpLastOffset = 294;
        constexpr int hereReplyLastOffset = 9;

        constexpr juce::uint8 bankSelectStatus = 0xB0;
        constexpr juce::uint8 programChangeStatus = 0xC0;

        void append (Message& message, std::initializer_list<int> values)
        {
            for (const int value : values)
                message.bytes[(size_t) message.length++] = (juce::uint8) value;
        }

        Message messageOf (std::initializer_list<int> values)
        {
            Message message;
            append (message, values);
            return message;
        }

        // F0 62 02 op cc, the data, F7.
        Message frameOf (Operation operation, int channelByte, std::initializer_list<int> data = {})
        {
            auto message = messageOf ({ sysexStart, maker, model, operation, channelByte });
            append (message, data);
            append (message, { sysexEnd });
            return message;
        }
    }

    Message makeBankRequest (int channelByte, int bank)
    {
        return frameOf (bankRequest, channelByte, { bank });
    }

    Message makePatchDump (int channelByte, int bank, int patch, const VelmoraPatch& payload)
    {
        auto message = messageOf ({ sysexStart, maker, model, patchDump, channelByte, bank, patch });
        std::memcpy (message.bytes.data() + payloadOffset, &payload, sizeof (VelmoraPatch));
        message.bytes[patchDumpLength - 1] = sysexEnd;
        message.length = patchDumpLength;
        return message;
    }

    Message makePatchRequest (int channelByte, int bank, int patch)
    {
        return frameOf (patchRequest, channelByte, { bank, patch });
    }

    Message makeFindQuery (int channelByte)
    {
        return frameOf (findQuery, channelByte);
    }

    Message makeSetChannelCommand (int channelByte, int newChannelByte)
    {
        return frameOf (setChannelCommand, channelByte, { newChannelByte });
    }

    Message makeStoreDefaultsCommand (int channelByte)
    {
        return frameOf (storeDefaultsCommand, channelByte);
    }

    Message makeFilterSwitchesCommand (int channelByte, int sensing, int aftertouch, int clock)
    {
        return frameOf (filterSwitchesCommand, channelByte, { sensing, aftertouch, clock });
    }

    Message makeBankSelect (int bank)
    {
        return messageOf ({ bankSelectStatus, 0x00, bank });
    }

    Message makeProgramChange (int patch)
    {
        return messageOf ({ programChangeStatus, patch });
    }

    std::optional<Frame> readFrame (const juce::uint8* data, int size)
    {
        if (data == nullptr || size <= channelOffset || data[1] != maker || data[2] != model)
            return std::nullopt;

        Frame frame;
        frame.operation = data[3];
        frame.channel = data[channelOffset];
        frame.length = channelOffset + 1;

        if (frame.operation == patchDump)
        {
            if (size <= patchDumpLastOffset)
                return std::nullopt;

            frame.bank = data[5];
            frame.patch = data[patchOffset];
            frame.patchBytes = data + payloadOffset;
            frame.length = patchDumpLastOffset + 1;
        }
        else if (frame.operation == hereReply)
        {
            if (size <= hereReplyLastOffset)
                return std::nullopt;

            frame.bank = data[5];
            frame.sensing = data[7];
            frame.aftertouch = data[8];
            frame.clock = data[9];
            frame.length = hereReplyLastOffset + 1;
        }

        return frame;
    }

    int findByte (const juce::uint8* data, int size, int from, juce::uint8 byte)
    {
        for (int i = from; i < size; ++i)
            if (data[i] == byte)
                return i;

        return -1;
    }
}
