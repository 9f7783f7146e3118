#pragma once

#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <dlfcn.h>

namespace WidgetTestHelpers
{
inline juce::Image render (juce::Component& component)
{
    component.setVisible (true);
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// An application gets JUCE's X error handler, which ignores the errors that JUCE provokes
// when no window manager runs (it asks for WM_STATE). A test executable is no application
// and would keep Xlib's handler, which ends the process; give it the same forgiving one.
inline void ignoreXErrorsAsTheApplicationDoes()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

// Puts a component in a window of its own, so that mouse events can be fed to it
// through its peer exactly as the desktop would deliver them.
class OnDesktop
{
public:
    explicit OnDesktop (juce::Component& c) : component (c)
    {
        ignoreXErrorsAsTheApplicationDoes();
        component.setVisible (true);
        component.addToDesktop (0);
    }

    ~OnDesktop() { component.removeFromDesktop(); }

    void click (juce::Point<int> position, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        auto* peer = component.getPeer();
        // A second apart, so that no two clicks read as a double click.
        eventTime += 1000;
        send (*peer, position, juce::ModifierKeys (button));
        eventTime += 50;
        send (*peer, position, juce::ModifierKeys());
    }

private:
    void send (juce::ComponentPeer& peer, juce::Point<int> position, juce::ModifierKeys buttons)
    {
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), buttons,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               eventTime);
    }

    juce::Component& component;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};
}
