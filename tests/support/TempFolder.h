#pragma once

#include <juce_core/juce_core.h>

// A folder of a test's own under the temporary folder, removed with everything
// in it when the test is done. It is made by mkdtemp, so no other test, in this
// process or another one running at the same time, can be given the same folder.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    // A file below the folder; the folders on its way are made.
    juce::File file (const juce::String& relativePath) const;

    const juce::File folder;
};
