#include "DeviceLink.h"

// On the message thread, in the order the parser found them.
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

            if (patchesReceived >= DeviceMessages::patchCount)
            {
                patchesReceived = 0;
                listener.bankDownloadComplete();
            }
            break;
    }
}

int DeviceLink::getPatchesReceived() const
{
    return patchesReceived;
}
