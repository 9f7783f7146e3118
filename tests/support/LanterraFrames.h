#pragma once

#include "TestBytes.h"

// The device's frames, put together byte by byte here and not by the program,
// so that the tests hold the program to the protocol rather than to itself.

// F0 62 02 01 cc bb pp, the 288 bytes of the patch, F7.
inline Bytes patchDumpFrame (int channelByte, int bank, int patch, const VelmoraPatch& payload)
{
    Bytes frame { 0xF0, 0x62, 0x02, 0x01, (juce::uint8) channelByte, (juce::uint8) bank, (juce::uint8) patch };
    const auto body = patchBytes (payload);
    frame.insert (frame.end(), body.begin(), body.end());
    frame.push_back (0xF7);
    return frame;
}

// F0 62 02 04 cc bb pp, the sensing, aftertouch and clock switches, F7.
inline Bytes hereReplyFrame (int channelByte, int bank, int patch, int sensing, int aftertouch, int clock)
{
    return { 0xF0, 0x62, 0x02, 0x04, (juce::uint8) channelByte, (juce::uint8) bank, (juce::uint8) patch,
             (juce::uint8) sensing, (juce::uint8) aftertouch, (juce::uint8) clock, 0xF7 };
}
