#include "widgets/QuillSmallLabel.h"
#include "widgets/WidgetStyle.h"

QuillSmallLabel::QuillSmallLabel()
{
    label = WidgetStyle::makeCaption (juce::Font (12.0f, juce::Font::plain));
    addAndMakeVisible (label.get());

    setSize (100, 20);
}

QuillSmallLabel::~QuillSmallLabel()
{
    label.reset();
}

void QuillSmallLabel::paint (juce::Graphics&)
{
}

void QuillSmallLabel::resized()
{
    label->setBounds (0, 0, 96, 16);
}

void QuillSmallLabel::setLabel (juce::String text)
{
    label->setText (text, juce::dontSendNotification);
}
