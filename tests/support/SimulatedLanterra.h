#pragma once

#include "VirtualMidiPorts.h"
#include "banks/BankLibrary.h"

#include <array>
#include <vector>

// A model of the Lanterra behind virtual ports. It hears what the program sends
// to one virtual output and answers on one virtual input, whose thread delivers
// the answers to the program as the MIDI input thread would.
//
// It takes commands on its own command channel only. It answers a FindQuery
// for its channel with a HereReply (channel, current bank, the three
// switches), a BankRequest with the 128 PatchDumps of that bank, a
// PatchRequest with one PatchDump; it stores each PatchDump it receives and
// takes the channel, store-defaults and filter-switch commands, bank select and
// program change. Every byte it receives is recorded.
//
// Its state is plain data, changed on the thread that sends to it (the
// message thread). Destroy it before its ports.
class SimulatedLanterra
{
public:
    static constexpr int bankCount = 14;

    SimulatedLanterra (VirtualMidiPorts& ports, const juce::String& listensOnOutput,
                       const juce::String& answersOnInput, int commandChannel);
    ~SimulatedLanterra();

    // Returns once the input thread has delivered every answer given so far.
    void waitUntilIdle();

    // The contents a simulated device starts with: different in every patch and
    // bank, with bytes above 0x7F, so that a transfer that loses or moves a byte shows.
    static VelmoraPatch makeFactoryPatch (int bank, int patch);

    int commandChannel;                 // 1 to 16
    int currentBank = 0;
    int currentPatch = 0;
    int sensing = 1, aftertouch = 0, clock = 1;
    int defaultsStoredCount = 0;
    bool answers = true;                // false: a device that takes everything and says nothing
    std::array<VelmoraBank, bankCount> banks;

    std::vector<juce::uint8> receivedBytes;                 // every byte, in order
    std::vector<std::vector<juce::uint8>> receivedMessages; // the same, a message at a time

private:
    void receive (const juce::MidiMessage& message);
    void takeSystemExclusive (const std::vector<juce::uint8>& frame);
    void takeChannelMessage (const std::vector<juce::uint8>& bytes);
    void storePatchDump (const std::vector<juce::uint8>& frame);
    void sendPatchDump (int bank, int patch);
    void answer (const std::vector<juce::uint8>& bytes);

    VirtualMidiPorts& ports;
    const juce::String outputName;
    const juce::String inputName;
    int receiverId = 0;
};
