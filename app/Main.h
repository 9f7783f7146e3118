#pragma once

#include "app/JucePrompts.h"
#include "app/StandardLookAndFeel.h"
#include "app/XEventQueueWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

class MainContentComponent;

class VelmoraApplication : public juce::JUCEApplication
{
public:
    ~VelmoraApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (juce::String name);
        ~MainWindow() override;
        void closeButtonPressed() override;

        MainContentComponent& getPanel();

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    // Declared first, so that it also outlives a window that shutdown never deleted.
    std::unique_ptr<StandardLookAndFeel> standardLookAndFeel;
    JucePrompts prompts;
    std::unique_ptr<XEventQueueWatch> xEventQueueWatch;
    std::unique_ptr<MainWindow> mainWindow;
};
