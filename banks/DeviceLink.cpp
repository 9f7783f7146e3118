#include "DeviceLink.h"
#include "Prompts.h"
#include "RegularFileInputStream.h"

#include <array>
#include <climits>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>

namespace
{
    constexpr juce::uint8 sysexStart = 0xF0;
    constexpr juce::uint8 sysexEnd = 0xF7;
    constexpr juce::uint8 maker = 0x62;
    constexpr juce::uint8 model = 0x02;

    enum Operation : juce::uint8
    {
        bankRequest = 0,
        patchDump = 1,
        patchRequest = 2,
        findQuery = 3,
        hereReply = 4,
        setChannelCommand = 5,
        storeDefaultsCommand = 6,
        filterSwitchesCommand = 7
    };

    constexpr juce::uint64 commandPause = 250000;
    constexpr juce::uint64 bankUploadPause = 350000;
    constexpr juce::uint64 updatePause = 400000;

    constexpr int patchCount = 128;
    constexpr int patchDumpLength = 296;
    constexpr int patchDumpLastOffset = 294;
    constexpr int hereReplyLastOffset = 9;
    constexpr int channelOffset = 4;

    // The channel byte of a frame: the command channel (1 to 16) less one.
    juce::uint8 channelByte (int channel)
    {
        return (juce::uint8) (channel - 1);
    }

    bool isPatchNumber (int patch)
    {
        return patch >= 0 && patch < patchCount;
    }

    int findByte (const juce::uint8* data, int size, int from, juce::uint8 byte)
    {
        for (int i = from; i < size; ++i)
            if (data[i] == byte)
                return i;

        return -1;
    }

    // The whole file, or nothing when it cannot be opened, read or held in memory.
    std::optional<juce::MemoryBlock> readWholeFile (const juce::File& file)
    {
        auto stream = RegularFileInputStream::open (file);

        if (stream == nullptr)
            return std::nullopt;

        const auto length = stream->getTotalLength();

        if (length < 0 || length > INT_MAX)
            return std::nullopt;

        try
        {
            juce::MemoryBlock contents ((size_t) length);

            if (length > 0 && stream->read (contents.getData(), (int) length) != (int) length)
                return std::nullopt;

            return contents;
        }
        catch (const std::bad_alloc&)
        {
            return std::nullopt;
        }
    }
}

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

//==============================================================================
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

//==============================================================================
void DeviceLink::SendMidiOut (const juce::uint8* data, int length)
{
    if (midiOutput == nullptr || data == nullptr || length <= 0)
        return;

    juce::MidiMessage message (data, length);

    if (data[0] < sysexStart)
    {
        const int channel = commandChannel.load();

        if (channel == 0)
            return;

        message.setChannel (channel);
    }

    midiOutput->sendMessageNow (message);
}

void DeviceLink::PauseAfterSend (juce::uint64 ticks)
{
    if (pauseHandler)
        return pauseHandler (ticks);

    const auto start = std::clock();

    if (start == (std::clock_t) -1)
        return;

    while ((juce::uint64) (std::clock() - start) < ticks)
    {
    }
}

void DeviceLink::RequestBank (int bank)
{
    patchesReceived = 0;
    const int channel = commandChannel.load();

    if (channel == 0 || bank < 0)
        return;

    SendCommand ({ sysexStart, maker, model, bankRequest, channelByte (channel), (juce::uint8) bank, sysexEnd });
}

void DeviceLink::SendPatch (int bank, int patch)
{
    const int channel = commandChannel.load();

    if (channel == 0 || bank < 0 || ! isPatchNumber (patch))
        return;

    SendPatchDump (channelByte (channel), bank, patch, commandPause);
}

DeviceLink::UploadResult DeviceLink::SendBank (int bank)
{
    const int channel = commandChannel.load();

    if (channel == 0 || bank < 0)
        return UploadResult::notSent;

    if (midiOutput == nullptr)
        return UploadResult::noOutput;

    for (int patch = 0; patch < patchCount; ++patch)
        SendPatchDump (channelByte (channel), bank, patch, bankUploadPause);

    return UploadResult::completed;
}

void DeviceLink::RequestPatch (int bank, int patch)
{
    patchesReceived = 0;
    const int channel = commandChannel.load();

    if (channel == 0 || bank < 0 || ! isPatchNumber (patch))
        return;

    SendCommand ({ sysexStart, maker, model, patchRequest, channelByte (channel), (juce::uint8) bank,
                   (juce::uint8) patch, sysexEnd });
}

// The reply sets deviceFound on the input thread while this holds the message
// thread, so the flag is all it can watch.
int DeviceLink::FindCommandChannel()
{
    deviceFound.store (false);
    int result = -1;

    for (int position = 0; position < 16; ++position)
    {
        SendCommand ({ sysexStart, maker, model, findQuery, (juce::uint8) position, sysexEnd });

        if (deviceFound.load())
        {
            result = position;
            break;
        }
    }

    patchesReceived = 0;
    return result;
}

void DeviceLink::ChangeCommandChannel (int newChannel)
{
    const int channel = commandChannel.load();

    if (channel == 0 || newChannel < 1 || newChannel > 16)
        return;

    SendCommand ({ sysexStart, maker, model, setChannelCommand, channelByte (channel), channelByte (newChannel),
                   sysexEnd });
}

void DeviceLink::StoreStartupDefaults()
{
    const int channel = commandChannel.load();

    if (channel == 0)
        return;

    SendCommand ({ sysexStart, maker, model, storeDefaultsCommand, channelByte (channel), sysexEnd });
}

void DeviceLink::SendFilterSwitches (int sensing, int aftertouch, int clock)
{
    const int channel = commandChannel.load();

    if (channel == 0 || sensing < 0 || aftertouch < 0 || clock < 0)
        return;

    SendCommand ({ sysexStart, maker, model, filterSwitchesCommand, channelByte (channel), (juce::uint8) sensing,
                   (juce::uint8) aftertouch, (juce::uint8) clock, sysexEnd });
}

void DeviceLink::SetRemoteBank (int bank)
{
    const int channel = commandChannel.load();

    if (channel == 0 || bank < 0)
        return;

    SendCommand ({ (juce::uint8) (0xB0 | channelByte (channel)), 0x00, (juce::uint8) bank });
}

void DeviceLink::SetRemotePatch (int patch)
{
    const int channel = commandChannel.load();

    if (channel == 0 || ! isPatchNumber (patch))
        return;

    SendCommand ({ (juce::uint8) (0xC0 | channelByte (channel)), (juce::uint8) patch });
}

void DeviceLink::SendCommand (std::initializer_list<juce::uint8> bytes)
{
    SendMidiOut (bytes.begin(), (int) bytes.size());
    PauseAfterSend (commandPause);
}

void DeviceLink::SendPatchDump (juce::uint8 channel, int bank, int patch, juce::uint64 pauseTicks)
{
    std::array<juce::uint8, patchDumpLength> frame;
    frame[0] = sysexStart;
    frame[1] = maker;
    frame[2] = model;
    frame[3] = patchDump;
    frame[4] = channel;
    frame[5] = (juce::uint8) bank;
    frame[6] = (juce::uint8) patch;
    std::memcpy (frame.data() + 7, &mainBank.patches[(size_t) patch], sizeof (VelmoraPatch));
    frame[patchDumpLength - 1] = sysexEnd;

    SendMidiOut (frame.data(), (int) frame.size());
    PauseAfterSend (pauseTicks);
}

//==============================================================================
// On the MIDI input thread: never waits for the message thread. A frame that
// is not ours, is on another channel or is cut short ends the buffer without
// an end-of-message entry; what came before it stands.
void DeviceLink::ProcessSysex (const juce::uint8* data, int size)
{
    const int expectedChannel = commandChannel.load() - 1;
    bool stored = false;
    int position = 0;

    if (data == nullptr)
        size = 0;

    for (;;)
    {
        const int start = findByte (data, size, position, sysexStart);

        if (start < 0)
            break;

        const auto* frame = data + start;
        const int available = size - start;

        if (available <= channelOffset || frame[1] != maker || frame[2] != model)
            return;

        const int channel = frame[channelOffset];

        if (frame[3] == patchDump)
        {
            if (channel != expectedChannel || available <= patchDumpLastOffset)
                return;

            if (isPatchNumber (frame[6]))
            {
                EffectHandOver::Effect effect;
                effect.kind = EffectHandOver::Effect::Kind::store;
                effect.patchNumber = frame[6];
                std::memcpy (&effect.patch, frame + 7, sizeof (VelmoraPatch));
                pendingEffects.append (std::move (effect));
                stored = true;
            }

            position = start + patchDumpLastOffset + 1;
        }
        else if (frame[3] == hereReply)
        {
            if (available <= hereReplyLastOffset)
                return;

            deviceFound.store (true);

            EffectHandOver::Effect effect;
            effect.kind = EffectHandOver::Effect::Kind::reply;
            effect.channel = channel;
            effect.bank = frame[5];
            effect.sensing = frame[7];
            effect.aftertouch = frame[8];
            effect.clock = frame[9];
            pendingEffects.append (std::move (effect));

            position = start + hereReplyLastOffset + 1;
        }
        else
        {
            position = start + channelOffset + 1;
        }
    }

    EffectHandOver::Effect end;
    end.kind = EffectHandOver::Effect::Kind::endOfMessage;
    end.stored = stored;
    pendingEffects.append (std::move (end));
}

void DeviceLink::ApplyEffect (const EffectHandOver::Effect& effect)
{
    switch (effect.kind)
    {
        case EffectHandOver::Effect::Kind::store:
            mainBank.patches[(size_t) effect.patchNumber] = effect.patch;
            ++patchesReceived;
            break;

        case EffectHandOver::Effect::Kind::reply:
            listener.hereReplyReceived (effect.channel, effect.bank, effect.sensing, effect.aftertouch, effect.clock);
            break;

        case EffectHandOver::Effect::Kind::endOfMessage:
            if (effect.stored)
                listener.patchesStored();

            if (patchesReceived >= patchCount)
            {
                patchesReceived = 0;
                listener.bankDownloadComplete();
            }
            break;
    }
}

//==============================================================================
void DeviceLink::SendUpdateFile (const juce::File& file)
{
    const auto contents = readWholeFile (file);

    if (! contents.has_value())
        return Prompts::showMessage ("Error", "Cannot Read Update File");

    SysexUpdate (static_cast<const juce::uint8*> (contents->getData()), (int) contents->getSize());
}

// Each message goes out straight from the caller's buffer, so one of any
// length leaves whole and nothing is copied into a buffer of fixed size.
void DeviceLink::SysexUpdate (const juce::uint8* data, int size)
{
    if (midiOutput == nullptr)
        return Prompts::showMessage ("Error", "No MIDI Output Open");

    if (data == nullptr)
        size = 0;

    for (int position = 0;;)
    {
        const int start = findByte (data, size, position, sysexStart);
        const int end = start < 0 ? -1 : findByte (data, size, start + 1, sysexEnd);

        if (end < 0)
            break;

        SendMidiOut (data + start, end - start + 1);
        PauseAfterSend (updatePause);
        position = end + 1;
    }

    Prompts::showMessage ("Info", "Update Complete");
}

//==============================================================================
int DeviceLink::getCommandChannel() const
{
    return commandChannel.load();
}

int DeviceLink::getPatchesReceived() const
{
    return patchesReceived;
}

bool DeviceLink::isDeviceFound() const
{
    return deviceFound.load();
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

void DeviceLink::setPauseHandlerForTesting (std::function<void (juce::uint64)> handler)
{
    pauseHandler = std::move (handler);
}
