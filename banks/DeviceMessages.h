#pragma once

#include "BankLibrary.h"

#include <array>
#include <optional>

// The bytes exchanged with the Lanterra, built and read without a port: the
// commands and the parser put them on and take them off the wire, the tests
// check them directly. System-exclusive frames are F0 62 02, an operation, the
// channel byte (the command channel less one), the operation's data and F7.
// Every value goes into its byte as its low eight bits.
namespace DeviceMessages
{
    constexpr juce::uint8 sysexStart = 0xF0;
    constexpr juce::uint8 sysexEnd = 0xF7;

    enum Operation : juce::uint8
    {
        bankRequest = 0,
        patchDump = 1,
        patchRequest = 2,
        findQuery = 3,
        hereReply = 4,
        setChannelCommand = 5,
        storeDefaultsCommand = 6,
        filterSwitchesCommand = 7
    };

    constexpr int patchDumpLength = 296;

    // Patch numbers, the same in frames and in the bank: 0 to 127.
    constexpr int patchCount = 128;
    constexpr bool isPatchNumber (int patch) { return patch >= 0 && patch < patchCount; }

    // One outgoing message, at most a patch dump long, held without allocating.
    struct Message
    {
        const juce::uint8* begin() const { return bytes.data(); }
        const juce::uint8* end() const   { return bytes.data() + length; }

        std::array<juce::uint8, patchDumpLength> bytes {};
        int length = 0;
    };

    Message makeBankRequest (int channelByte, int bank);
    Message makePatchDump (int channelByte, int bank, int patch, const VelmoraPatch& payload);
    Message makePatchRequest (int channelByte, int bank, int patch);
    Message makeFindQuery (int channelByte);
    Message makeSetChannelCommand (int channelByte, int newChannelByte);
    Message makeStoreDefaultsCommand (int channelByte);
    Message makeFilterSwitchesCommand (int channelByte, int sensing, int aftertouch, int clock);

    // Channel messages leave these with channel 1 in their status byte: the
    // send operation alone puts the command channel there, for every channel
    // message, so no command can send one on another channel.
    Message makeBankSelect (int bank);
    Message makeProgramChange (int patch);

    // A frame from the device, as far as its operation is read.
    struct Frame
    {
        juce::uint8 operation = 0;
        int channel = 0;                          // every operation
        int bank = 0;                             // patch dump (not used) and here reply
        int patch = 0;                            // patch dump
        const juce::uint8* patchBytes = nullptr;  // patch dump: the patch's 288 bytes, inside the buffer
        int sensing = 0, aftertouch = 0, clock = 0;  // here reply
        int length = 0;                           // bytes taken from the F0 on: the scan goes on after them
    };

    // Reads the frame whose F0 is at data[0], with size bytes left in the
    // buffer. None when the header is not the Lanterra's or the buffer ends
    // before the last byte that its operation reads; the closing F7 is never
    // looked at. Nothing outside the size bytes is read.
    std::optional<Frame> readFrame (const juce::uint8* data, int size);

    // Position of the first such byte at or after from, or -1.
    int findByte (const juce::uint8* data, int size, int from, juce::uint8 byte);
}
