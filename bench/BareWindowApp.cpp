// The yardstick for StartupBench: a JUCE application built like Velmora that
// opens nothing but an empty window of the same size, in the colour Velmora's
// panel paints first, so both are seen as drawn in the same way. Given
// "--with-text" it also writes one line of text, which makes JUCE load its fonts
// as every program that shows text must.

#include <juce_gui_basics/juce_gui_basics.h>

class BareWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override    { return "Bare Window"; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override          { return true; }

    void initialise (const juce::String& commandLine) override
    {
        window = std::make_unique<Window> (commandLine.contains ("--with-text"));
    }
    void shutdown() override                       { window = nullptr; }
    void systemRequestedQuit() override            { quit(); }

private:
    class TextLine : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (18.0f));
            g.drawSingleLineText ("Slot 0", 510, 142);
        }
    };

    class Window : public juce::DocumentWindow
    {
    public:
        explicit Window (bool withText)
            : DocumentWindow ("Bare Window", juce::Colour (0xff444444), DocumentWindow::allButtons, true)
        {
            setUsingNativeTitleBar (true);
            if (withText)
                setContentOwned (new TextLine(), false);
            setSize (1800, 600);
            centreWithSize (getWidth(), getHeight());
            setResizable (true, true);
            setVisible (true);
        }

        void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
    };

    std::unique_ptr<Window> window;
};

START_JUCE_APPLICATION (BareWindowApplication)
