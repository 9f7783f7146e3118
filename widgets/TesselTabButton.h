#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

// Draws no toggle button at all, which makes the tab button's toggle an invisible click area.
class TesselTabButtonLookandFeel : public juce::LookAndFeel_V3
{
public:
    TesselTabButtonLookandFeel() = default;
    ~TesselTabButtonLookandFeel() override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TesselTabButtonLookandFeel)
};

// The tab button: a 60 x 88 painted tab with a caption and an optional LED.
class TesselTabButton : public juce::Component,
                        public juce::Button::Listener
{
public:
    TesselTabButton();
    ~TesselTabButton() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    void hasLED (bool enabled);
    void setLabel (juce::String text);
    void setSelected (bool selected);
    void setColor (juce::Colour colour);

    // The colour of the strip over the body: the ARGB word plus 0x00222222, carries included.
    static juce::Colour stripColourFor (juce::Colour body);

private:
    TesselTabButtonLookandFeel toggleLookAndFeel;
    juce::Colour bodyColor;
    bool ledEnabled = true;

public:
    std::unique_ptr<juce::ToggleButton> toggleButton;
    std::unique_ptr<juce::Label> label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TesselTabButton)
};
