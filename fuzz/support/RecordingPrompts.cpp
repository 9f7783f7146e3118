#include "RecordingPrompts.h"

RecordingPrompts::RecordingPrompts()
{
    Prompts::setHandler (this);
}

RecordingPrompts::~RecordingPrompts()
{
    Prompts::setHandler (nullptr);
}

void RecordingPrompts::showMessage (const juce::String& title, const juce::String& message)
{
    messages.push_back ({ title, message });
}

juce::File RecordingPrompts::chooseFileToOpen (const juce::String&, const juce::String&)
{
    return {};
}

juce::File RecordingPrompts::chooseFileToSave (const juce::String&, const juce::String&)
{
    return {};
}

bool RecordingPrompts::confirmOverwrite (const juce::File&)
{
    return false;
}
