#include "app/JucePrompts.h"

#include <juce_gui_basics/juce_gui_basics.h>

void JucePrompts::showMessage (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, title, message);
}

juce::File JucePrompts::chooseFileToOpen (const juce::String& title, const juce::String& pattern)
{
    juce::FileChooser chooser (title, juce::File(), pattern, true, false);
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
}

juce::File JucePrompts::chooseFileToSave (const juce::String& title, const juce::String& pattern)
{
    juce::FileChooser chooser (title, juce::File(), pattern, true, false);
    return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();
}
