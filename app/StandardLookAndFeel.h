#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Makes the framework's LookAndFeel_V3 the default look of every standard control for as
// long as this object lives, and hands the default back to the framework before it goes.
// Build it before the first component and keep it until the last one is gone.
class StandardLookAndFeel
{
public:
    StandardLookAndFeel();
    ~StandardLookAndFeel();

private:
    juce::LookAndFeel_V3 lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (StandardLookAndFeel)
};
