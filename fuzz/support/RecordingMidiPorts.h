#pragma once

#include "banks/MidiPorts.h"

#include <vector>

// No inputs and one output, "Fuzz Out", which keeps the bytes of every message
// sent to it: the fuzz targets call the readers themselves and look at what leaves.
class RecordingMidiPorts : public MidiPorts
{
public:
    using Messages = std::vector<std::vector<juce::uint8>>;

    // The messages sent go to this list, which must outlive the ports and their output.
    explicit RecordingMidiPorts (Messages& sentMessages);

    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiOutputPort> openOutput (int position) override;
    bool isInputEnabled (const juce::String& name) override;
    void setInputEnabled (const juce::String& name, bool enabled) override;
    void addInputCallback (const juce::String& name, juce::MidiInputCallback* callback) override;
    void removeInputCallback (const juce::String& name, juce::MidiInputCallback* callback) override;

private:
    Messages& sent;
};
