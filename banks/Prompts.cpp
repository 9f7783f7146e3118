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
}
