#include "RecordingMidiPorts.h"

namespace
{
    class RecordingOutput : public MidiOutputPort
    {
    public:
        explicit RecordingOutput (RecordingMidiPorts::Messages& sentMessages) : sent (sentMessages) {}

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            const auto* bytes = message.getRawData();
            sent.emplace_back (bytes, bytes + message.getRawDataSize());
        }

    private:
        RecordingMidiPorts::Messages& sent;
    };
}

RecordingMidiPorts::RecordingMidiPorts (Messages& sentMessages) : sent (sentMessages) {}

juce::StringArray RecordingMidiPorts::getInputNames()
{
    return {};
}

juce::StringArray RecordingMidiPorts::getOutputNames()
{
    return { "Fuzz Out" };
}

std::unique_ptr<MidiOutputPort> RecordingMidiPorts::openOutput (int position)
{
    if (position != 0)
        return nullptr;

    return std::make_unique<RecordingOutput> (sent);
}

bool RecordingMidiPorts::isInputEnabled (const juce::String&)
{
    return false;
}

void RecordingMidiPorts::setInputEnabled (const juce::String&, bool) {}
void RecordingMidiPorts::addInputCallback (const juce::String&, juce::MidiInputCallback*) {}
void RecordingMidiPorts::removeInputCallback (const juce::String&, juce::MidiInputCallback*) {}
