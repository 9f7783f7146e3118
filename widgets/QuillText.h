#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

// A one-line text field.
class QuillText : public juce::Component
{
public:
    QuillText();
    ~QuillText() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    std::unique_ptr<juce::TextEditor> textEditor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillText)
};
