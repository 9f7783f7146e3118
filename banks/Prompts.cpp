#include "Prompts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Prompts
{
    static Handler* currentHandler = nullptr;

    void setHandler (Handler* handler)
    {
        currentHandler = handler;
    }

    void showMessage (const juce::String& title, const juce::String& message)
    {
        if (currentHandler != nullptr)
            return currentHandler->showMessage (title, message);

        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, title, message);
    }

    juce::File chooseFileToOpen (const juce::String& title, const juce::String& pattern)
    {
        if (currentHandler != nullptr)
            return currentHandler->chooseFileToOpen (title, pattern);

        juce::FileChooser chooser (title, juce::File(), pattern, true, false);
        return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
    }

    juce::File chooseFileToSave (const juce::String& title, const juce::String& pattern)
    {
        if (currentHandler != nullptr)
            return currentHandler->chooseFileToSave (title, pattern);

        juce::FileChooser chooser (title, juce::File(), pattern, true, false);
        return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();
    }

    bool confirmOverwrite (const juce::File& file)
    {
        if (currentHandler != nullptr)
            return currentHandler->confirmOverwrite (file);

        // The very words of JUCE's own file dialog, so the question reads the same.
        return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon,
                                                   TRANS ("File already exists"),
                                                   TRANS ("There's already a file called: FLNM")
                                                           .replace ("FLNM", file.getFullPathName())
                                                       + "\n\n" + TRANS ("Are you sure you want to overwrite it?"),
                                                   TRANS ("Overwrite"),
                                                   TRANS ("Cancel"));
    }
}
