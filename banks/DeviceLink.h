#pragma once

#include "BankLibrary.h"
#include "DeviceMessages.h"
#include "EffectHandOver.h"
#include "MidiPorts.h"

#include <atomic>
#include <functional>
#include <memory>

// The link to the Lanterra: ports, outgoing commands with their pauses, the
// parser of the device's replies and the update sender. One class, defined in
// a file for each concern: DeviceLinkPorts, DeviceCommands, DeviceReplyParser,
// DeviceEffects and UpdateSender.
class DeviceLink
{
public:
    // Reports of the parser, always delivered on the message thread in arrival order.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void patchesStored() = 0;
        virtual void hereReplyReceived (int channel, int bank, int sensing, int aftertouch, int clock) = 0;
        virtual void bankDownloadComplete() = 0;
    };

    enum class UploadResult
    {
        completed,   // every patch went out
        notSent,     // no command channel or no remote bank: nothing sent, no pause
        noOutput     // no output port open: nothing sent, no pause
    };

    DeviceLink (VelmoraBank& mainBank, juce::MidiInputCallback& inputCallback, Listener& listener,
                std::unique_ptr<MidiPorts> ports = std::make_unique<JuceMidiPorts>());
    ~DeviceLink();

    // Ports and keyboard notes.
    const juce::StringArray& getMidiInputNames() const;
    const juce::StringArray& getMidiOutputNames() const;
    void setMidiInput (int position);
    void setMidiOutput (int position);
    void setCommandChannel (int channel);
    void SendKeyboardNote (int note, int velocity);
    void stop();

    // Commands to the device. A bank, patch or switch of -1 means "none chosen".
    void SendMidiOut (const juce::uint8* data, int length);
    void PauseAfterSend (juce::uint64 ticks);
    void RequestBank (int bank);
    void SendPatch (int bank, int patch);
    UploadResult SendBank (int bank);
    void RequestPatch (int bank, int patch);
    int FindCommandChannel();
    void ChangeCommandChannel (int newChannel);
    void StoreStartupDefaults();
    void SendFilterSwitches (int sensing, int aftertouch, int clock);
    void SetRemoteBank (int bank);
    void SetRemotePatch (int patch);

    // Incoming system exclusive, on the MIDI input thread.
    void ProcessSysex (const juce::uint8* data, int size);

    // Update files.
    void SendUpdateFile (const juce::File& file);
    void SysexUpdate (const juce::uint8* data, int size);

    // State that the panel and tests look at.
    int getCommandChannel() const;
    int getPatchesReceived() const;
    bool isDeviceFound() const;
    bool hasOutput() const;
    int getCurrentMidiInput() const;
    const juce::String& getCurrentMidiInputName() const;

    // For tests: replaces the busy wait with a call that is told the ticks asked for.
    void setPauseHandlerForTesting (std::function<void (juce::uint64)> handler);

private:
    void SendAndPause (const DeviceMessages::Message& message, juce::uint64 pauseTicks);
    void ApplyEffect (const EffectHandOver::Effect& effect);

    std::unique_ptr<MidiPorts> deviceManager;
    juce::StringArray midiInputNames;
    juce::StringArray midiOutputNames;
    std::unique_ptr<MidiOutputPort> midiOutput;
    int currentMidiInput = -1;
    juce::String currentMidiInputName;
    std::atomic<bool> deviceFound { false };
    int patchesReceived = 0;
    std::atomic<int> commandChannel { 0 };
    VelmoraBank& mainBank;
    juce::MidiInputCallback& inputCallback;
    Listener& listener;
    EffectHandOver pendingEffects;
    std::function<void (juce::uint64)> pauseHandler;

    JUCE_DECLARE_NON_COPYABLE (DeviceLink)
};
