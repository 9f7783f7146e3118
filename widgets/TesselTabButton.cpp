#include "widgets/TesselTabButton.h"
#include "widgets/WidgetStyle.h"

namespace
{
const juce::Rectangle<int> bodyArea (8, 50, 40, 35);
const juce::Rectangle<int> stripArea (8, 50, 40, 4);
const juce::Rectangle<float> ledArea (22.0f, 32.0f, 12.0f, 12.0f);
const juce::Rectangle<int> bottomShadowArea (10, 87, 38, 2);
const juce::Rectangle<int> rightShadowArea (48, 52, 2, 36);
const juce::Colour shadowColour (0xff202020);
} // namespace

TesselTabButtonLookandFeel::~TesselTabButtonLookandFeel() = default;

// The toggle button is only the tab's click area; the tab paints itself.
void TesselTabButtonLookandFeel::drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool)
{
}

TesselTabButton::TesselTabButton()
{
    toggleButton = std::make_unique<juce::ToggleButton> ("new toggle button");
    addAndMakeVisible (toggleButton.get());
    toggleButton->setButtonText (juce::String());
    toggleButton->addListener (this);
    toggleButton->setColour (juce::ToggleButton::textColourId, juce::Colour (0xff9a4ddc));

    label = WidgetStyle::makeCaption (juce::Font (15.0f, juce::Font::plain));
    addAndMakeVisible (label.get());

    toggleButton->setLookAndFeel (&toggleLookAndFeel);

    setSize (60, 88);
}

// The toggle button must go while the look-and-feel it uses still exists.
TesselTabButton::~TesselTabButton()
{
    toggleButton.reset();
    label.reset();
}

void TesselTabButton::paint (juce::Graphics& g)
{
    g.setColour (bodyColor);
    g.fillRect (bodyArea);

    g.setColour (stripColourFor (bodyColor));
    g.fillRect (stripArea);

    if (ledEnabled)
    {
        g.setColour (toggleButton->getToggleState() ? juce::Colours::red : juce::Colours::grey);
        g.fillEllipse (ledArea);
    }

    g.setColour (shadowColour);
    g.fillRect (bottomShadowArea);
    g.fillRect (rightShadowArea);
}

void TesselTabButton::resized()
{
    toggleButton->setBounds (8, 32, 40, 64);
    label->setBounds (0, 0, 56, 24);
}

void TesselTabButton::buttonClicked (juce::Button*)
{
}

void TesselTabButton::hasLED (bool enabled)
{
    ledEnabled = enabled;
}

void TesselTabButton::setLabel (juce::String text)
{
    label->setText (text, juce::dontSendNotification);
}

void TesselTabButton::setSelected (bool selected)
{
    toggleButton->setToggleState (selected, juce::dontSendNotification);
}

void TesselTabButton::setColor (juce::Colour colour)
{
    bodyColor = colour;
}

// One 32-bit addition, not one per channel: a channel that passes 0xff carries into the
// next, and a carry out of alpha wraps it round, exactly as the tab has always looked.
juce::Colour TesselTabButton::stripColourFor (juce::Colour body)
{
    return juce::Colour ((juce::uint32) (body.getARGB() + 0x00222222u));
}
