// The parser of the device's replies, given any buffer on any command channel.
// First input byte: bits 0-6 modulo 17 are the command channel (0 = none);
// bit 7 set stops the link before the hand-over reaches the message thread.
// The rest is the buffer, as the MIDI input thread would pass it.

#include "banks/DeviceLink.h"
#include "support/FuzzEnvironment.h"
#include "support/RecordingMidiPorts.h"

#include <cstddef>
#include <cstdint>

namespace
{
    // The rules the reports must keep, whatever the bytes were.
    class CheckingListener : public DeviceLink::Listener
    {
    public:
        void patchesStored() override
        {
            FuzzEnvironment::require (++storeReports == 1, "one buffer is reported stored at most once");
        }

        void hereReplyReceived (int, int, int, int, int) override
        {
            FuzzEnvironment::require (link != nullptr && link->isDeviceFound(),
                                      "a reply reaches the listener only once the device counts as found");
        }

        void bankDownloadComplete() override
        {
            FuzzEnvironment::require (storeReports == 1, "a download completes only after patches were stored");
        }

        const DeviceLink* link = nullptr;
        int storeReports = 0;
    };
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::startMessageThread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const int channel = (data[0] & 0x7F) % 17;
    const bool stopBeforeApplying = (data[0] & 0x80) != 0;

    auto bank = std::make_unique<VelmoraBank>();
    FuzzEnvironment::IgnoredInput input;
    CheckingListener listener;
    RecordingMidiPorts::Messages sent;

    {
        DeviceLink link (*bank, input, listener, std::make_unique<RecordingMidiPorts> (sent));
        listener.link = &link;
        link.setCommandChannel (channel);
        link.ProcessSysex (data + 1, (int) size - 1);

        if (stopBeforeApplying)
            link.stop();

        // After a stop nothing may be applied any more: what is still posted must find nothing to do.
        FuzzEnvironment::dispatchPostedMessages();

        if (stopBeforeApplying)
            FuzzEnvironment::require (listener.storeReports == 0 && link.getPatchesReceived() == 0,
                                      "nothing is applied after stop");
    }

    // Nor after the link is gone: a stale update would touch a destroyed link here.
    FuzzEnvironment::dispatchPostedMessages();
    FuzzEnvironment::require (sent.empty(), "parsing sends nothing to the device");
    return 0;
}
