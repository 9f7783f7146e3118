#include "DeviceLink.h"

#include <cstring>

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
        const int start = DeviceMessages::findByte (data, size, position, DeviceMessages::sysexStart);

        if (start < 0)
            break;

        const auto frame = DeviceMessages::readFrame (data + start, size - start);

        if (! frame.has_value())
            return;

        if (frame->operation == DeviceMessages::patchDump)
        {
            if (frame->channel != expectedChannel)
                return;

            if (DeviceMessages::isPatchNumber (frame->patch))
            {
                EffectHandOver::Effect effect;
                effect.kind = EffectHandOver::Effect::Kind::store;
                effect.patchNumber = frame->patch;
                std::memcpy (&effect.patch, frame->patchBytes, sizeof (VelmoraPatch));
                pendingEffects.append (std::move (effect));
                stored = true;
            }
        }
        else if (frame->operation == DeviceMessages::hereReply)
        {
            deviceFound.store (true);

            EffectHandOver::Effect effect;
            effect.kind = EffectHandOver::Effect::Kind::reply;
            effect.channel = frame->channel;
            effect.bank = frame->bank;
            effect.sensing = frame->sensing;
            effect.aftertouch = frame->aftertouch;
            effect.clock = frame->clock;
            pendingEffects.append (std::move (effect));
        }

        position = start + frame->length;
    }

    EffectHandOver::Effect end;
    end.kind = EffectHandOver::Effect::Kind::endOfMessage;
    end.stored = stored;
    pendingEffects.append (std::move (end));
}
