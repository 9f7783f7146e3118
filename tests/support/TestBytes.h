#pragma once

#include "banks/BankLibrary.h"

#include <vector>

// Bytes as the tests compare them. No gtest here: the crash test's saver uses it too.
using Bytes = std::vector<juce::uint8>;

// Bytes unlike the default bank anywhere, so that every replaced byte shows.
inline Bytes patternBytes (size_t count)
{
    Bytes bytes (count);

    for (size_t i = 0; i < count; ++i)
        bytes[i] = (juce::uint8) (0x80 + (i * 7 + i / 251) % 0x7F);

    return bytes;
}

inline Bytes bankBytes (const VelmoraBank& bank)
{
    auto* data = reinterpret_cast<const juce::uint8*> (&bank);
    return Bytes (data, data + sizeof (bank));
}

// What saving a new library's bank writes.
inline Bytes defaultBankBytes()
{
    VelmoraBank bank {};
    FillDefaultBank (bank);
    return bankBytes (bank);
}

inline Bytes patchBytes (const VelmoraPatch& patch)
{
    const auto* raw = reinterpret_cast<const juce::uint8*> (&patch);
    return Bytes (raw, raw + sizeof (VelmoraPatch));
}

// The file's content; empty when it cannot be read.
inline Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    auto* data = static_cast<const juce::uint8*> (block.getData());
    return Bytes (data, data + block.getSize());
}
