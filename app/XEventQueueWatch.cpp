// JUCE declares its X classes only to a unit that asks for the X headers first.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/XEventQueueWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE 7.0.5's Linux event loop runs its X callback only when poll() finds the
// X connection readable. But JUCE also calls Xlib outside that callback in ways
// that wait for a reply (XQueryPointer from the tooltip's and desktop's timers,
// XCheckTypedWindowEvent from the repaint timer, XSync while windows are made),
// and each such call reads every pending event into Xlib's own queue. The socket
// is then empty, and a close request or a new window size waits there until the
// server happens to send something else. So the queue is looked at now and then,
// and JUCE's own callback run when it holds anything.
// Check again whenever JUCE is upgraded whether this is still needed, and
// whether the internal entry point below still exists.
#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
    constexpr int watchPeriodMs = 50;

    ::Display* juceDisplay()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }

    // Reads nothing from the socket: it only counts what Xlib holds.
    bool eventsWaitInXlib (::Display* display)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0;
    }

    void runJuceXCallback()
    {
        if (auto* display = juceDisplay())
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (
                juce::X11Symbols::getInstance()->xConnectionNumber (display));
    }
}

XEventQueueWatch::XEventQueueWatch()
{
    startTimer (watchPeriodMs);
}

// Posted rather than run here, so that an event that opens a modal loop does
// not run that loop inside JUCE's call of its timers.
void XEventQueueWatch::timerCallback()
{
    if (auto* display = juceDisplay(); display != nullptr && eventsWaitInXlib (display))
        juce::MessageManager::callAsync (runJuceXCallback);
}
#else
XEventQueueWatch::XEventQueueWatch() = default;

void XEventQueueWatch::timerCallback() {}
#endif

XEventQueueWatch::~XEventQueueWatch()
{
    stopTimer();
}
