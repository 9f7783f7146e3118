#pragma once

#include "banks/MidiPorts.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// MIDI ports that exist only in memory, for machines without a MIDI service.
//
// Outputs: every message sent to an opened output is recorded under the
// output's name (getSentMessages) and handed, on the sending thread, to the
// receivers attached to that output (attachToOutput).
//
// Inputs: deliver() queues a message "arriving" at a named input; a thread of
// these ports' own passes it on, as JUCE's MIDI input thread does, to every
// callback added under that name while the input is enabled. It does so under
// the callback lock that addInputCallback and removeInputCallback also take, so
// a removal waits for a delivery in progress. The callback is given a null
// source port. Messages for a disabled input or one without callbacks are lost.
//
// Usually handed to a DeviceLink (or the main panel) as its std::unique_ptr<MidiPorts>;
// keep a reference before moving it. Whatever is attached to it (a
// SimulatedLanterra) must be destroyed before it.
class VirtualMidiPorts : public MidiPorts
{
public:
    VirtualMidiPorts (const juce::StringArray& inputNames, const juce::StringArray& outputNames);
    ~VirtualMidiPorts() override;

    // MidiPorts
    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiOutputPort> openOutput (int position) override;
    bool isInputEnabled (const juce::String& name) override;
    void setInputEnabled (const juce::String& name, bool enabled) override;
    void addInputCallback (const juce::String& name, juce::MidiInputCallback* callback) override;
    void removeInputCallback (const juce::String& name, juce::MidiInputCallback* callback) override;

    // Ports plugged in or out after the fact: later lookups by position see these lists.
    void setSystemPorts (const juce::StringArray& inputNames, const juce::StringArray& outputNames);

    // Outputs, as the devices on the other end see them. Several receivers may
    // listen on one output; attaching returns the id that detaches this one.
    using Receiver = std::function<void (const juce::MidiMessage&)>;
    int attachToOutput (const juce::String& outputName, Receiver receiver);
    void detachFromOutput (int receiverId);
    std::vector<juce::MidiMessage> getSentMessages (const juce::String& outputName) const;
    // The bytes of every message sent to this output, one vector a message.
    std::vector<std::vector<juce::uint8>> getSentBytes (const juce::String& outputName) const;
    void clearSentMessages();

    // Opening and closing of outputs in the order they happened: "open NAME", "close NAME".
    juce::StringArray getOutputEvents() const;
    int getOpenOutputCount() const;

    // Inputs: queue a message for delivery on the input thread.
    void deliver (const juce::String& inputName, const juce::MidiMessage& message);
    void deliver (const juce::String& inputName, const std::vector<juce::uint8>& bytes);
    // Returns once every message queued so far has been handed to the callbacks (or dropped).
    void waitUntilDelivered();

private:
    class OutputPort;

    void recordSent (const juce::String& outputName, const juce::MidiMessage& message);
    void recordClosed (const juce::String& outputName);
    void runInputThread();
    void deliverNow (const juce::String& inputName, const juce::MidiMessage& message);

    // System lists and outputs.
    mutable std::mutex portsLock;
    juce::StringArray systemInputNames, systemOutputNames;
    std::map<int, std::pair<juce::String, Receiver>> receivers;
    int lastReceiverId = 0;
    std::map<juce::String, std::vector<juce::MidiMessage>> sent;
    juce::StringArray outputEvents;
    int openOutputs = 0;

    // Inputs: held while a callback runs.
    std::mutex callbackLock;
    std::set<juce::String> enabledInputs;
    std::multimap<juce::String, juce::MidiInputCallback*> callbacks;

    // The input thread's queue.
    std::mutex queueLock;
    std::condition_variable queueChanged;
    std::deque<std::pair<juce::String, juce::MidiMessage>> queue;
    bool delivering = false;
    bool quitting = false;
    std::thread inputThread;
};
