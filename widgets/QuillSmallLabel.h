#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

// A caption in a 12-high white font.
class QuillSmallLabel : public juce::Component
{
public:
    QuillSmallLabel();
    ~QuillSmallLabel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void setLabel (juce::String text);

    std::unique_ptr<juce::Label> label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillSmallLabel)
};
