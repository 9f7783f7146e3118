#pragma once

#include "TestBytes.h"

#include <string>

// Settings files put together field by field, the layout written out here and
// not taken from the program: 32-bit little-endian numbers, and texts as their
// length in bytes followed by their UTF-8 bytes.
class SettingsFileBytes
{
public:
    // What the program must write for this record: version 1, then its four fields.
    static Bytes of (const SettingsRecord& record);

    SettingsFileBytes& i32 (juce::int64 value);
    SettingsFileBytes& raw (const std::string& data);
    SettingsFileBytes& text (const std::string& data);

    Bytes bytes;
};
