#include "widgets/QuillHeader.h"
#include "widgets/WidgetStyle.h"

QuillHeader::QuillHeader()
{
    label = WidgetStyle::makeCaption (juce::Font (20.0f, juce::Font::bold));
    addAndMakeVisible (label.get());

    setSize (600, 100);
}

QuillHeader::~QuillHeader()
{
    label.reset();
}

void QuillHeader::paint (juce::Graphics&)
{
}

void QuillHeader::resized()
{
    label->setBounds (0, 0, 150, 24);
}

void QuillHeader::setLabel (juce::String text)
{
    label->setText (text, juce::dontSendNotification);
}
