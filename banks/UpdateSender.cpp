#include "DeviceLink.h"
#include "Prompts.h"
#include "RegularFileInputStream.h"

#include <climits>
#include <new>
#include <optional>

namespace
{
    constexpr juce::uint64 updatePause = 400000;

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
        const int start = DeviceMessages::findByte (data, size, position, DeviceMessages::sysexStart);
        const int end = start < 0 ? -1 : DeviceMessages::findByte (data, size, start + 1, DeviceMessages::sysexEnd);

        if (end < 0)
            break;

        SendMidiOut (data + start, end - start + 1);
        PauseAfterSend (updatePause);
        position = end + 1;
    }

    Prompts::showMessage ("Info", "Update Complete");
}
