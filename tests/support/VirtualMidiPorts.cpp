#include "VirtualMidiPorts.h"

// An opened virtual output: reports what it is given, and its closing, to its ports.
class VirtualMidiPorts::OutputPort : public MidiOutputPort
{
public:
    OutputPort (VirtualMidiPorts& portsToUse, const juce::String& nameToUse)
        : ports (portsToUse), name (nameToUse)
    {
    }

    ~OutputPort() override
    {
        ports.recordClosed (name);
    }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        ports.recordSent (name, message);
    }

private:
    VirtualMidiPorts& ports;
    const juce::String name;
};

VirtualMidiPorts::VirtualMidiPorts (const juce::StringArray& inputNames, const juce::StringArray& outputNames)
    : systemInputNames (inputNames),
      systemOutputNames (outputNames),
      inputThread ([this] { runInputThread(); })
{
}

VirtualMidiPorts::~VirtualMidiPorts()
{
    {
        const std::lock_guard<std::mutex> guard (queueLock);
        quitting = true;
    }

    queueChanged.notify_all();
    inputThread.join();
}

//==============================================================================
juce::StringArray VirtualMidiPorts::getInputNames()
{
    const std::lock_guard<std::mutex> guard (portsLock);
    return systemInputNames;
}

juce::StringArray VirtualMidiPorts::getOutputNames()
{
    const std::lock_guard<std::mutex> guard (portsLock);
    return systemOutputNames;
}

std::unique_ptr<MidiOutputPort> VirtualMidiPorts::openOutput (int position)
{
    const std::lock_guard<std::mutex> guard (portsLock);

    if (! juce::isPositiveAndBelow (position, systemOutputNames.size()))
        return nullptr;

    const auto name = systemOutputNames[position];
    outputEvents.add ("open " + name);
    ++openOutputs;
    return std::make_unique<OutputPort> (*this, name);
}

bool VirtualMidiPorts::isInputEnabled (const juce::String& name)
{
    const std::lock_guard<std::mutex> guard (callbackLock);
    return enabledInputs.count (name) > 0;
}

void VirtualMidiPorts::setInputEnabled (const juce::String& name, bool enabled)
{
    const bool exists = getInputNames().contains (name);
    const std::lock_guard<std::mutex> guard (callbackLock);

    if (! enabled)
        enabledInputs.erase (name);
    else if (exists)
        enabledInputs.insert (name);
}

void VirtualMidiPorts::addInputCallback (const juce::String& name, juce::MidiInputCallback* callback)
{
    removeInputCallback (name, callback);

    const std::lock_guard<std::mutex> guard (callbackLock);

    if (enabledInputs.count (name) > 0)
        callbacks.emplace (name, callback);
}

void VirtualMidiPorts::removeInputCallback (const juce::String& name, juce::MidiInputCallback* callback)
{
    const std::lock_guard<std::mutex> guard (callbackLock);
    const auto range = callbacks.equal_range (name);

    for (auto entry = range.first; entry != range.second;)
        entry = entry->second == callback ? callbacks.erase (entry) : std::next (entry);
}

void VirtualMidiPorts::setSystemPorts (const juce::StringArray& inputNames, const juce::StringArray& outputNames)
{
    const std::lock_guard<std::mutex> guard (portsLock);
    systemInputNames = inputNames;
    systemOutputNames = outputNames;
}

//==============================================================================
int VirtualMidiPorts::attachToOutput (const juce::String& outputName, Receiver receiver)
{
    const std::lock_guard<std::mutex> guard (portsLock);
    receivers[++lastReceiverId] = { outputName, std::move (receiver) };
    return lastReceiverId;
}

void VirtualMidiPorts::detachFromOutput (int receiverId)
{
    const std::lock_guard<std::mutex> guard (portsLock);
    receivers.erase (receiverId);
}

std::vector<juce::MidiMessage> VirtualMidiPorts::getSentMessages (const juce::String& outputName) const
{
    const std::lock_guard<std::mutex> guard (portsLock);
    const auto found = sent.find (outputName);
    return found == sent.end() ? std::vector<juce::MidiMessage>() : found->second;
}

std::vector<std::vector<juce::uint8>> VirtualMidiPorts::getSentBytes (const juce::String& outputName) const
{
    std::vector<std::vector<juce::uint8>> bytes;

    for (const auto& message : getSentMessages (outputName))
        bytes.emplace_back (message.getRawData(), message.getRawData() + message.getRawDataSize());

    return bytes;
}

void VirtualMidiPorts::clearSentMessages()
{
    const std::lock_guard<std::mutex> guard (portsLock);
    sent.clear();
}

juce::StringArray VirtualMidiPorts::getOutputEvents() const
{
    const std::lock_guard<std::mutex> guard (portsLock);
    return outputEvents;
}

int VirtualMidiPorts::getOpenOutputCount() const
{
    const std::lock_guard<std::mutex> guard (portsLock);
    return openOutputs;
}

// The receivers run without our lock, so that they may send or deliver in turn.
void VirtualMidiPorts::recordSent (const juce::String& outputName, const juce::MidiMessage& message)
{
    std::vector<Receiver> listening;

    {
        const std::lock_guard<std::mutex> guard (portsLock);
        sent[outputName].push_back (message);

        for (const auto& entry : receivers)
            if (entry.second.first == outputName)
                listening.push_back (entry.second.second);
    }

    for (const auto& receiver : listening)
        receiver (message);
}

void VirtualMidiPorts::recordClosed (const juce::String& outputName)
{
    const std::lock_guard<std::mutex> guard (portsLock);
    outputEvents.add ("close " + outputName);
    --openOutputs;
}

//==============================================================================
void VirtualMidiPorts::deliver (const juce::String& inputName, const juce::MidiMessage& message)
{
    {
        const std::lock_guard<std::mutex> guard (queueLock);
        queue.emplace_back (inputName, message);
    }

    queueChanged.notify_all();
}

void VirtualMidiPorts::deliver (const juce::String& inputName, const std::vector<juce::uint8>& bytes)
{
    deliver (inputName, juce::MidiMessage (bytes.data(), (int) bytes.size()));
}

void VirtualMidiPorts::waitUntilDelivered()
{
    std::unique_lock<std::mutex> guard (queueLock);
    queueChanged.wait (guard, [this] { return queue.empty() && ! delivering; });
}

void VirtualMidiPorts::runInputThread()
{
    std::unique_lock<std::mutex> guard (queueLock);

    for (;;)
    {
        queueChanged.wait (guard, [this] { return quitting || ! queue.empty(); });

        if (quitting)
            return;

        auto next = std::move (queue.front());
        queue.pop_front();
        delivering = true;
        guard.unlock();

        deliverNow (next.first, next.second);

        guard.lock();
        delivering = false;
        queueChanged.notify_all();
    }
}

void VirtualMidiPorts::deliverNow (const juce::String& inputName, const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> guard (callbackLock);

    if (enabledInputs.count (inputName) == 0)
        return;

    const auto range = callbacks.equal_range (inputName);

    for (auto entry = range.first; entry != range.second; ++entry)
        entry->second->handleIncomingMidiMessage (nullptr, message);
}
