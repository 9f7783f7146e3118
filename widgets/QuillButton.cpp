#include "widgets/QuillButton.h"

QuillButton::QuillButton()
{
    // The button's name is also its first text.
    textButton = std::make_unique<juce::TextButton> ("new button");
    addAndMakeVisible (textButton.get());
    textButton->addListener (this);
    textButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff6172c8));

    setSize (120, 60);
}

QuillButton::~QuillButton()
{
    textButton.reset();
}

void QuillButton::paint (juce::Graphics&)
{
}

void QuillButton::resized()
{
    textButton->setBounds (0, 0, 90, 24);
}

void QuillButton::buttonClicked (juce::Button*)
{
}

void QuillButton::setLabel (juce::String text)
{
    textButton->setButtonText (text);
}
