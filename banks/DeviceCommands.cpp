#include "DeviceLink.h"

#include <ctime>

namespace
{
    constexpr juce::uint64 commandPause = 250000;
    constexpr juce::uint64 bankUploadPause = 350000;

    // The channel byte of a frame: the command channel (1 to 16) less one.
    int channelByte (int channel)
    {
        return channel - 1;
    }
}

// The one place that decides the channel of a channel message: the command
// channel, whatever the status byte carried. The commands that build one
// leave its channel bits at zero.
void DeviceLink::SendMidiOut (const juce::uint8* data, int length)
{
    if (midiOutput == nullptr || data == nullptr || length <= 0)
        return;

    juce::MidiMessage message (data, length);

    if (data[0] < DeviceMessages::sysexStart)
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

    SendAndPause (DeviceMessages::makeBankRequest (channelByte (channel), bank), commandPause);
}

void DeviceLink::SendPatch (int bank, int patch)
{
    const int channel = commandChannel.load();

    if (channel == 0 || bank < 0 || ! DeviceMessages::isPatchNumber (patch))
        return;

    SendAndPause (DeviceMessages::makePatchDump (channelByte (channel), bank, patch, mainBank.patches[(size_t) patch]),
                  commandPause);
}

DeviceLink::UploadResult DeviceLink::SendBank (int bank)
{
    const int channel = commandChannel.load();

    if (channel == 0 || bank < 0)
        return UploadResult::notSent;

    if (midiOutput == nullptr)
        return UploadResult::noOutput;

    for (int patch = 0; patch < DeviceMessages::patchCount; ++patch)
        SendAndPause (DeviceMessages::makePatchDump (channelByte (channel), bank, patch,
                                                     mainBank.patches[(size_t) patch]),
                      bankUploadPause);

    return UploadResult::completed;
}

void DeviceLink::RequestPatch (int bank, int patch)
{
    patchesReceived = 0;
    const int channel = commandChannel.load();

    if (channel == 0 || bank < 0 || ! DeviceMessages::isPatchNumber (patch))
        return;

    SendAndPause (DeviceMessages::makePatchRequest (channelByte (channel), bank, patch), commandPause);
}

// The reply sets deviceFound on the input thread while this holds the message
// thread, so the flag is all it can watch.
int DeviceLink::FindCommandChannel()
{
    deviceFound.store (false);
    int result = -1;

    for (int position = 0; position < 16; ++position)
    {
        SendAndPause (DeviceMessages::makeFindQuery (position), commandPause);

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

    SendAndPause (DeviceMessages::makeSetChannelCommand (channelByte (channel), channelByte (newChannel)),
                  commandPause);
}

void DeviceLink::StoreStartupDefaults()
{
    const int channel = commandChannel.load();

    if (channel == 0)
        return;

    SendAndPause (DeviceMessages::makeStoreDefaultsCommand (channelByte (channel)), commandPause);
}

void DeviceLink::SendFilterSwitches (int sensing, int aftertouch, int clock)
{
    const int channel = commandChannel.load();

    if (channel == 0 || sensing < 0 || aftertouch < 0 || clock < 0)
        return;

    SendAndPause (DeviceMessages::makeFilterSwitchesCommand (channelByte (channel), sensing, aftertouch, clock),
                  commandPause);
}

// The channel is only checked here: without one nothing is sent and nothing
// pauses. SendMidiOut puts it into the status byte.
void DeviceLink::SetRemoteBank (int bank)
{
    if (commandChannel.load() == 0 || bank < 0)
        return;

    SendAndPause (DeviceMessages::makeBankSelect (bank), commandPause);
}

void DeviceLink::SetRemotePatch (int patch)
{
    if (commandChannel.load() == 0 || ! DeviceMessages::isPatchNumber (patch))
        return;

    SendAndPause (DeviceMessages::makeProgramChange (patch), commandPause);
}

void DeviceLink::SendAndPause (const DeviceMessages::Message& message, juce::uint64 pauseTicks)
{
    SendMidiOut (message.begin(), message.length);
    PauseAfterSend (pauseTicks);
}

bool DeviceLink::isDeviceFound() const
{
    return deviceFound.load();
}

void DeviceLink::setPauseHandlerForTesting (std::function<void (juce::uint64)> handler)
{
    pauseHandler = std::move (handler);
}
