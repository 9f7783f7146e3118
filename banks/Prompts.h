#pragma once

#include <juce_core/juce_core.h>

// The modal boxes and file dialogs the program shows. The application installs
// JUCE's own (app/JucePrompts) as the default; tests install a Handler over it
// that answers them, so that nothing waits for a person.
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
    // Does not ask before an existing file is overwritten: the caller does.
    juce::File chooseFileToSave (const juce::String& title, const juce::String& pattern);
    // Asks the file dialog's own question about the file that is to be
    // written; true means "Overwrite".
    bool confirmOverwrite (const juce::File& file);

    // Answers in place of the default; null puts the default back.
    void setHandler (Handler* handler);

    // The application's JUCE boxes and dialogs, used while no other handler is
    // set. With neither, no box is shown and every dialog counts as cancelled.
    void setDefaultHandler (Handler* handler);
}
