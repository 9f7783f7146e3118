#pragma once

#include "banks/Prompts.h"

// The program's boxes and dialogs: JUCE's modal message box and native file
// chooser. The application installs it as the default for its whole run.
class JucePrompts : public Prompts::Handler
{
public:
    void showMessage (const juce::String& title, const juce::String& message) override;
    juce::File chooseFileToOpen (const juce::String& title, const juce::String& pattern) override;
    juce::File chooseFileToSave (const juce::String& title, const juce::String& pattern) override;
    bool confirmOverwrite (const juce::File& file) override;
};
