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
    // The program asks itself, about the file it will really write.
    juce::FileChooser chooser (title, juce::File(), pattern, true, false);
    return chooser.browseForFileToSave (false) ? chooser.getResult() : juce::File();
}

// The very words of JUCE's own file dialog, so that the question reads the same.
bool JucePrompts::confirmOverwrite (const juce::File& file)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon,
                                               TRANS ("File already exists"),
                                               TRANS ("There's already a file called: FLNM")
                                                       .replace ("FLNM", file.getFullPathName())
                                                   + "\n\n" + TRANS ("Are you sure you want to overwrite it?"),
                                               TRANS ("Overwrite"),
                                               TRANS ("Cancel"));
}
