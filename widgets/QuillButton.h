#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

// The labelled button: a 120 x 60 component holding one 90 x 24 text button.
class QuillButton : public juce::Component,
                    public juce::Button::Listener
{
public:
    QuillButton();
    ~QuillButton() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    void setLabel (juce::String text);

    std::unique_ptr<juce::TextButton> textButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillButton)
};
