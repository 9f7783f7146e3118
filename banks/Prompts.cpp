#include "Prompts.h"

namespace Prompts
{
    namespace
    {
        Handler* installedHandler = nullptr;
        Handler* defaultHandler = nullptr;

        Handler* currentHandler()
        {
            return installedHandler != nullptr ? installedHandler : defaultHandler;
        }
    }

    void setHandler (Handler* handler)
    {
        installedHandler = handler;
    }

    void setDefaultHandler (Handler* handler)
    {
        defaultHandler = handler;
    }

    void showMessage (const juce::String& title, const juce::String& message)
    {
        if (auto* handler = currentHandler())
            handler->showMessage (title, message);
    }

    juce::File chooseFileToOpen (const juce::String& title, const juce::String& pattern)
    {
        auto* handler = currentHandler();
        return handler != nullptr ? handler->chooseFileToOpen (title, pattern) : juce::File();
    }

    juce::File chooseFileToSave (const juce::String& title, const juce::String& pattern)
    {
        auto* handler = currentHandler();
        return handler != nullptr ? handler->chooseFileToSave (title, pattern) : juce::File();
    }

    bool confirmOverwrite (const juce::File& file)
    {
        auto* handler = currentHandler();
        return handler != nullptr && handler->confirmOverwrite (file);
    }
}
