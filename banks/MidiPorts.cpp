#include "MidiPorts.h"

namespace
{
    // JUCE's output behind our port interface.
    class JuceMidiOutputPort : public MidiOutputPort
    {
    public:
        explicit JuceMidiOutputPort (std::unique_ptr<juce::MidiOutput> outputToUse)
            : output (std::move (outputToUse))
        {
        }

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            output->sendMessageNow (message);
        }

    private:
        std::unique_ptr<juce::MidiOutput> output;
    };

    juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::StringArray names;

        for (const auto& device : devices)
            names.add (device.name);

        return names;
    }

    // Empty when no input has this name: an empty identifier would make JUCE
    // deliver from every input, so callers must not pass it on.
    juce::String inputIdentifierOf (const juce::String& name)
    {
        for (const auto& device : juce::MidiInput::getAvailableDevices())
            if (device.name == name)
                return device.identifier;

        return {};
    }
}

JuceMidiPorts::JuceMidiPorts() = default;
JuceMidiPorts::~JuceMidiPorts() = default;

juce::StringArray JuceMidiPorts::getInputNames()
{
    return namesOf (juce::MidiInput::getAvailableDevices());
}

juce::StringArray JuceMidiPorts::getOutputNames()
{
    return namesOf (juce::MidiOutput::getAvailableDevices());
}

std::unique_ptr<MidiOutputPort> JuceMidiPorts::openOutput (int position)
{
    const auto devices = juce::MidiOutput::getAvailableDevices();

    if (! juce::isPositiveAndBelow (position, devices.size()))
        return nullptr;

    auto output = juce::MidiOutput::openDevice (devices.getReference (position).identifier);

    if (output == nullptr)
        return nullptr;

    return std::make_unique<JuceMidiOutputPort> (std::move (output));
}

bool JuceMidiPorts::isInputEnabled (const juce::String& name)
{
    const auto identifier = inputIdentifierOf (name);
    return identifier.isNotEmpty() && deviceManager.isMidiInputDeviceEnabled (identifier);
}

void JuceMidiPorts::setInputEnabled (const juce::String& name, bool enabled)
{
    const auto identifier = inputIdentifierOf (name);

    if (identifier.isNotEmpty())
        deviceManager.setMidiInputDeviceEnabled (identifier, enabled);
}

void JuceMidiPorts::addInputCallback (const juce::String& name, juce::MidiInputCallback* callback)
{
    const auto identifier = inputIdentifierOf (name);

    if (identifier.isEmpty())
        return;

    deviceManager.addMidiInputDeviceCallback (identifier, callback);
    callbackIdentifiers[name] = identifier;
}

void JuceMidiPorts::removeInputCallback (const juce::String& name, juce::MidiInputCallback* callback)
{
    const auto registered = callbackIdentifiers.find (name);

    if (registered == callbackIdentifiers.end())
        return;

    deviceManager.removeMidiInputDeviceCallback (registered->second, callback);
    callbackIdentifiers.erase (registered);
}
