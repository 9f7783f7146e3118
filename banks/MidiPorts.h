#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <map>
#include <memory>

// One open output port.
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};

// The system's MIDI ports as DeviceLink sees them. The program runs on JUCE's
// ports (JuceMidiPorts); tests put virtual ports behind the same interface,
// since the machines that run them have no MIDI service at all.
class MidiPorts
{
public:
    virtual ~MidiPorts() = default;

    // The names of the ports as the system lists them now, in its order.
    virtual juce::StringArray getInputNames() = 0;
    virtual juce::StringArray getOutputNames() = 0;

    // Opens the output at this position of the system's current list; null when none.
    virtual std::unique_ptr<MidiOutputPort> openOutput (int position) = 0;

    virtual bool isInputEnabled (const juce::String& name) = 0;
    virtual void setInputEnabled (const juce::String& name, bool enabled) = 0;

    // Both take the lock that the input thread holds while it runs a callback,
    // so removal returns only after a callback in progress has returned.
    virtual void addInputCallback (const juce::String& name, juce::MidiInputCallback* callback) = 0;
    virtual void removeInputCallback (const juce::String& name, juce::MidiInputCallback* callback) = 0;
};

// The ports of the operating system, through JUCE's device manager.
class JuceMidiPorts : public MidiPorts
{
public:
    JuceMidiPorts();
    ~JuceMidiPorts() override;

    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiOutputPort> openOutput (int position) override;
    bool isInputEnabled (const juce::String& name) override;
    void setInputEnabled (const juce::String& name, bool enabled) override;
    void addInputCallback (const juce::String& name, juce::MidiInputCallback* callback) override;
    void removeInputCallback (const juce::String& name, juce::MidiInputCallback* callback) override;

private:
    // Never initialised for audio: it only enables inputs and calls back.
    juce::AudioDeviceManager deviceManager;
    // Port name -> identifier each callback was added under, so that it can be
    // removed even after its port has left the system's list.
    std::map<juce::String, juce::String> callbackIdentifiers;
};
