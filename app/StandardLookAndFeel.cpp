#include "app/StandardLookAndFeel.h"

StandardLookAndFeel::StandardLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

// The framework must not be left pointing at a look that is about to be destroyed.
StandardLookAndFeel::~StandardLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
