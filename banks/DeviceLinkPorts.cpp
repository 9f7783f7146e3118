#include "DeviceLink.h"

DeviceLink::DeviceLink (VelmoraBank& mainBankToUse, juce::MidiInputCallback& inputCallbackToUse,
                        Listener& listenerToUse, std::unique_ptr<MidiPorts> ports)
    : deviceManager (std::move (ports)),
      midiInputNames (deviceManager->getInputNames()),
      midiOutputNames (deviceManager->getOutputNames()),
      mainBank (mainBankToUse),
      inputCallback (inputCallbackToUse),
      listener (listenerToUse),
      pendingEffects ([this] (const EffectHandOver::Effect& effect) { ApplyEffect (effect); })
{
}

DeviceLink::~DeviceLink()
{
    stop();
}

const juce::StringArray& DeviceLink::getMidiInputNames() const
{
    return midiInputNames;
}

const juce::StringArray& DeviceLink::getMidiOutputNames() const
{
    return midiOutputNames;
}

// The position is looked up in the system's list as it is now, not in the one
// taken at construction.
void DeviceLink::setMidiInput (int position)
{
    const auto name = deviceManager->getInputNames()[position];

    if (currentMidiInputName.isNotEmpty())
        deviceManager->removeInputCallback (currentMidiInputName, &inputCallback);

    if (name.isNotEmpty())
    {
        if (! deviceManager->isInputEnabled (name))
            deviceManager->setInputEnabled (name, true);

        deviceManager->addInputCallback (name, &inputCallback);
    }

    currentMidiInput = position;
    currentMidiInputName = name;
}

void DeviceLink::setMidiOutput (int position)
{
    midiOutput.reset();
    midiOutput = deviceManager->openOutput (position);
}

void DeviceLink::setCommandChannel (int channel)
{
    commandChannel.store (channel);
}

// Not through SendMidiOut: a note goes out at once, without a pause, and on
// channel 1 when there is no command channel.
void DeviceLink::SendKeyboardNote (int note, int velocity)
{
    const int channel = commandChannel.load();
    const auto message = juce::MidiMessage::noteOn (channel == 0 ? 1 : channel, note & 0x7F,
                                                    (juce::uint8) juce::jlimit (0, 127, velocity));

    if (midiOutput != nullptr)
        midiOutput->sendMessageNow (message);
}

void DeviceLink::stop()
{
    if (currentMidiInputName.isNotEmpty())
        deviceManager->removeInputCallback (currentMidiInputName, &inputCallback);

    currentMidiInput = -1;
    currentMidiInputName = {};

    pendingEffects.discardAll();
    midiOutput.reset();
}

int DeviceLink::getCommandChannel() const
{
    return commandChannel.load();
}

bool DeviceLink::hasOutput() const
{
    return midiOutput != nullptr;
}

int DeviceLink::getCurrentMidiInput() const
{
    return currentMidiInput;
}

const juce::String& DeviceLink::getCurrentMidiInputName() const
{
    return currentMidiInputName;
}
