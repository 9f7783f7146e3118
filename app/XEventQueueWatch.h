#pragma once

#include <juce_events/juce_events.h>

// Hands the X events that Xlib has already read to JUCE without waiting for the
// server to send more. Keep one for as long as the program has windows.
// A workaround for a fault of JUCE 7.0.5 (see the .cpp): check it again
// whenever JUCE is upgraded. It does nothing on systems without X.
class XEventQueueWatch : private juce::Timer
{
public:
    XEventQueueWatch();
    ~XEventQueueWatch() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (XEventQueueWatch)
};
