#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

// The note box: a 56 x 24 drop-down list that comes filled with the 128 note names.
class QuillNoteBox : public juce::Component,
                     public juce::ComboBox::Listener
{
public:
    QuillNoteBox();
    ~QuillNoteBox() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;

    std::unique_ptr<juce::ComboBox> comboBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillNoteBox)
};
