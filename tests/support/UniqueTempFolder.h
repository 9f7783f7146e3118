#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

// A new, empty folder under the temporary folder that no other process can be
// given too: every test case runs in a process of its own, side by side with
// the others. An invalid file when none could be made.
inline juce::File makeUniqueTempFolder (const juce::String& prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();

    if (mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String::fromUTF8 (pattern.c_str()));
}
