#include "app/StandardLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Every suite runs on a started JUCE, with this thread as its message thread.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    // Widgets and the panel are drawn with the program's look, so their pixels are the ones users see.
    StandardLookAndFeel standardLookAndFeel;
    return RUN_ALL_TESTS();
}
