#pragma once

#include "banks/Prompts.h"

#include <vector>

// Stands in for the user while it lives: keeps every message box and dismisses
// it at once, and cancels every file dialog and every question.
class RecordingPrompts : public Prompts::Handler
{
public:
    struct Message
    {
        juce::String title;
        juce::String text;
    };

    RecordingPrompts();
    ~RecordingPrompts() override;

    void showMessage (const juce::String& title, const juce::String& message) override;
    juce::File chooseFileToOpen (const juce::String& title, const juce::String& pattern) override;
    juce::File chooseFileToSave (const juce::String& title, const juce::String& pattern) override;
    bool confirmOverwrite (const juce::File& file) override;

    std::vector<Message> messages;
};
