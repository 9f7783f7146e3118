#include "widgets/QuillNoteBox.h"
#include "widgets/WidgetStyle.h"

namespace
{
constexpr int midiNoteCount = 128;

// The panel's own spelling of the twelve notes, not the framework's MIDI note names.
const char* const noteNames[12] = { "C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

juce::String noteNameText (int note)
{
    return juce::String (noteNames[note % 12]) + juce::String (note / 12 - 2);
}

juce::StringArray noteNameTexts()
{
    juce::StringArray texts;

    for (int note = 0; note < midiNoteCount; ++note)
        texts.add (noteNameText (note));

    return texts;
}
} // namespace

QuillNoteBox::QuillNoteBox()
{
    comboBox = std::make_unique<juce::ComboBox> ("new combo box");
    addAndMakeVisible (comboBox.get());
    WidgetStyle::configureDropDownList (*comboBox);
    comboBox->addListener (this);

    setSize (56, 24);

    comboBox->clear (juce::dontSendNotification);
    comboBox->addItemList (noteNameTexts(), 1);
}

QuillNoteBox::~QuillNoteBox()
{
    comboBox.reset();
}

void QuillNoteBox::paint (juce::Graphics&)
{
}

void QuillNoteBox::resized()
{
    comboBox->setBounds (0, 0, 56, 24);
}

void QuillNoteBox::comboBoxChanged (juce::ComboBox*)
{
}
