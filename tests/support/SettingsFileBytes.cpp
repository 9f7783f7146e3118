#include "SettingsFileBytes.h"

Bytes SettingsFileBytes::of (const SettingsRecord& record)
{
    return SettingsFileBytes()
        .i32 (1)
        .text (record.inputName.toStdString())
        .text (record.outputName.toStdString())
        .i32 (record.channelIndex)
        .text (record.libraryFolder.toStdString())
        .bytes;
}

SettingsFileBytes& SettingsFileBytes::i32 (juce::int64 value)
{
    const auto bits = (juce::uint32) value;

    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back ((juce::uint8) (bits >> shift));

    return *this;
}

SettingsFileBytes& SettingsFileBytes::raw (const std::string& data)
{
    bytes.insert (bytes.end(), data.begin(), data.end());
    return *this;
}

SettingsFileBytes& SettingsFileBytes::text (const std::string& data)
{
    return i32 ((juce::int64) data.size()).raw (data);
}
