#include "SimulatedLanterra.h"
#include "LanterraFrames.h"

#include <cstring>

namespace
{
    constexpr int patchDumpLength = 296;

    bool isFrameOfOurs (const std::vector<juce::uint8>& frame)
    {
        return frame.size() >= 6 && frame[0] == 0xF0 && frame[1] == 0x62 && frame[2] == 0x02
               && frame.back() == 0xF7;
    }
}

SimulatedLanterra::SimulatedLanterra (VirtualMidiPorts& portsToUse, const juce::String& listensOnOutput,
                                      const juce::String& answersOnInput, int channel)
    : commandChannel (channel),
      ports (portsToUse),
      outputName (listensOnOutput),
      inputName (answersOnInput)
{
    for (int bank = 0; bank < bankCount; ++bank)
        for (int patch = 0; patch < 128; ++patch)
            banks[(size_t) bank].patches[(size_t) patch] = makeFactoryPatch (bank, patch);

    receiverId = ports.attachToOutput (outputName, [this] (const juce::MidiMessage& message) { receive (message); });
}

SimulatedLanterra::~SimulatedLanterra()
{
    ports.detachFromOutput (receiverId);
}

void SimulatedLanterra::waitUntilIdle()
{
    ports.waitUntilDelivered();
}

VelmoraPatch SimulatedLanterra::makeFactoryPatch (int bank, int patch)
{
    VelmoraPatch result {};
    const auto name = juce::String::formatted ("B%02d P%03d", bank, patch);
    std::memcpy (result.name.data(), name.toRawUTF8(), (size_t) name.length());

    auto* bytes = reinterpret_cast<juce::uint8*> (&result.slots);

    for (size_t i = 0; i < sizeof (result.slots); ++i)
        bytes[i] = (juce::uint8) (bank * 31 + patch * 7 + (int) i);

    return result;
}

//==============================================================================
void SimulatedLanterra::receive (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const std::vector<juce::uint8> bytes (raw, raw + message.getRawDataSize());

    receivedBytes.insert (receivedBytes.end(), bytes.begin(), bytes.end());
    receivedMessages.push_back (bytes);

    if (bytes.empty())
        return;

    if (bytes[0] == 0xF0)
        takeSystemExclusive (bytes);
    else
        takeChannelMessage (bytes);
}

void SimulatedLanterra::takeSystemExclusive (const std::vector<juce::uint8>& frame)
{
    if (! isFrameOfOurs (frame) || frame[4] != commandChannel - 1)
        return;

    switch (frame[3])
    {
        case 0: // BankRequest
            if (frame.size() == 7 && frame[5] < bankCount)
                for (int patch = 0; patch < 128; ++patch)
                    sendPatchDump (frame[5], patch);
            break;

        case 1: // PatchDump
            storePatchDump (frame);
            break;

        case 2: // PatchRequest
            if (frame.size() == 8 && frame[5] < bankCount && frame[6] < 128)
                sendPatchDump (frame[5], frame[6]);
            break;

        case 3: // FindQuery
            answer (hereReplyFrame (commandChannel - 1, currentBank, currentPatch, sensing, aftertouch, clock));
            break;

        case 5: // SetChannelCommand
            if (frame.size() == 7 && frame[5] < 16)
                commandChannel = frame[5] + 1;
            break;

        case 6: // StoreDefaultsCommand
            ++defaultsStoredCount;
            break;

        case 7: // FilterSwitchesCommand
            if (frame.size() == 9)
            {
                sensing = frame[5];
                aftertouch = frame[6];
                clock = frame[7];
            }
            break;

        default:
            break;
    }
}

void SimulatedLanterra::takeChannelMessage (const std::vector<juce::uint8>& bytes)
{
    if ((bytes[0] & 0x0F) != commandChannel - 1)
        return;

    const int kind = bytes[0] & 0xF0;

    if (kind == 0xB0 && bytes.size() == 3 && bytes[1] == 0x00)
        currentBank = bytes[2];
    else if (kind == 0xC0 && bytes.size() == 2)
        currentPatch = bytes[1];
}

void SimulatedLanterra::storePatchDump (const std::vector<juce::uint8>& frame)
{
    const int bank = frame[5];
    const int patch = frame[6];

    if (frame.size() != patchDumpLength || bank >= bankCount || patch >= 128)
        return;

    std::memcpy (&banks[(size_t) bank].patches[(size_t) patch], frame.data() + 7, sizeof (VelmoraPatch));
}

void SimulatedLanterra::sendPatchDump (int bank, int patch)
{
    answer (patchDumpFrame (commandChannel - 1, bank, patch, banks[(size_t) bank].patches[(size_t) patch]));
}

void SimulatedLanterra::answer (const std::vector<juce::uint8>& bytes)
{
    if (answers)
        ports.deliver (inputName, bytes);
}
