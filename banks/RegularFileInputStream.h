#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reads a regular file, or a link to one, and nothing else: a pipe, a socket
// or a device counts as a file that cannot be opened. Opening never waits,
// not even for a named pipe without a writer.
class RegularFileInputStream : public juce::InputStream
{
public:
    // Null when the file is missing, unreadable or not a regular file.
    static std::unique_ptr<juce::InputStream> open (const juce::File& file);

    ~RegularFileInputStream() override;

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    explicit RegularFileInputStream (int openDescriptor);

    const int descriptor;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (RegularFileInputStream)
};
