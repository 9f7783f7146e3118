// An update file of any content, sent through an open output: every complete
// system-exclusive message in it goes out whole, in order, each with its
// pause, and the user is told once that the update is complete.

#include "banks/DeviceLink.h"
#include "support/FuzzEnvironment.h"
#include "support/RecordingMidiPorts.h"
#include "support/RecordingPrompts.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
    class IgnoredReports : public DeviceLink::Listener
    {
    public:
        void patchesStored() override {}
        void hereReplyReceived (int, int, int, int, int) override {}
        void bankDownloadComplete() override {}
    };

    // A plain reference splitter: each F0 up to the next F7 after it.
    RecordingMidiPorts::Messages expectedMessages (const std::uint8_t* data, std::size_t size)
    {
        RecordingMidiPorts::Messages messages;
        std::vector<std::uint8_t> current;
        bool inside = false;

        for (std::size_t i = 0; i < size; ++i)
        {
            if (! inside && data[i] != 0xF0)
                continue;

            inside = true;
            current.push_back (data[i]);

            if (data[i] == 0xF7)
            {
                messages.push_back (current);
                current.clear();
                inside = false;
            }
        }

        return messages;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::startMessageThread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto file = FuzzEnvironment::scratchFolder().getChildFile ("Update.syx");
    FuzzEnvironment::writeFile (file, data, size);

    VelmoraBank bank {};
    FuzzEnvironment::IgnoredInput input;
    IgnoredReports reports;
    RecordingPrompts prompts;
    RecordingMidiPorts::Messages sent;
    std::vector<juce::uint64> pauses;

    {
        DeviceLink link (bank, input, reports, std::make_unique<RecordingMidiPorts> (sent));
        link.setPauseHandlerForTesting ([&pauses] (juce::uint64 ticks) { pauses.push_back (ticks); });
        link.setMidiOutput (0);
        link.SendUpdateFile (file);
    }

    FuzzEnvironment::require (sent == expectedMessages (data, size),
                              "every complete message goes out whole and in order, and nothing else");
    FuzzEnvironment::require (pauses == std::vector<juce::uint64> (sent.size(), 400000),
                              "each message is followed by its pause");
    FuzzEnvironment::require (prompts.messages.size() == 1 && prompts.messages[0].title == "Info"
                                  && prompts.messages[0].text == "Update Complete",
                              "the update ends with its one box");
    return 0;
}
