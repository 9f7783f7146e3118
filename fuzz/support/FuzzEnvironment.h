#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// libFuzzer's entry points, which each target defines (the first only where it
// has something to set up).
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// What every fuzz target needs around the code it runs.
namespace FuzzEnvironment
{
    // Makes the calling thread JUCE's message thread; once per process.
    void startMessageThread();

    // Runs everything posted to the message thread so far, and what that posts in turn
    // before the marker posted here comes up.
    void dispatchPostedMessages();

    // A folder of this process's own, made on first use and removed at exit, so
    // that several fuzzers can run side by side.
    const juce::File& scratchFolder();

    // The file holds exactly these bytes afterwards, none included.
    void writeFile (const juce::File& file, const std::uint8_t* data, std::size_t size);

    // Ends the run with the broken rule when the condition fails: libFuzzer keeps
    // the input as a crash, like any other fault.
    void require (bool condition, const char* rule);

    // The device link's input callback where the target feeds the parser itself.
    class IgnoredInput : public juce::MidiInputCallback
    {
    public:
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
    };
}
