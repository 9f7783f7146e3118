#pragma once

#include <juce_core/juce_core.h>

// The modal boxes and file dialogs the program shows. The program shows JUCE's
// own; tests install a Handler that answers them, so that nothing waits for a person.
namespace Prompts
{
    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual void showMessage (const juce::String& title, const juce::String& message) = 0;
        // An empty juce::File means the dialog was cancelled.
        virtual juce::File chooseFileToOpen (const juce::String& title, const juce::String& pattern) = 0;
        virtual juce::File chooseFileToSave (const juce::String& title, const juce::String& pattern) = 0;
        virtual bool confirmOverwrite (const juce::File& file) = 0;
    };

    // Information box with the framework's default button; returns once dismissed.
    void showMessage (const juce::String& title, const juce::String& message);
    juce::File chooseFileToOpen (const juce::String& title, const juce::String& pattern);
    // Asks before an existing file is overwritten.
    juce::File chooseFileToSave (const juce::String& title, const juce::String& pattern);
    // Asks the file dialog's own question for a file that the dialog never saw;
    // true means "Overwrite".
    bool confirmOverwrite (const juce::File& file);

    // Null puts JUCE's own boxes and dialogs back.
    void setHandler (Handler* handler);
}
