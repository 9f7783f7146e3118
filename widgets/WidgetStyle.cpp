#include "widgets/WidgetStyle.h"

namespace WidgetStyle
{
void configureDropDownList (juce::ComboBox& list)
{
    list.setEditableText (false);
    list.setJustificationType (juce::Justification::centredLeft);
    list.setTextWhenNothingSelected (juce::String());
    list.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
}

std::unique_ptr<juce::Label> makeCaption (const juce::Font& font)
{
    auto caption = std::make_unique<juce::Label> ("new label", juce::translate ("label text"));
    caption->setFont (font);
    caption->setJustificationType (juce::Justification::centred);
    caption->setEditable (false, false, false);
    caption->setColour (juce::Label::textColourId, juce::Colours::white);
    // What an in-place editor would take; these captions are never edited.
    caption->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    caption->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    return caption;
}
}
