// Sends the window given as its argument a close request (WM_DELETE_WINDOW) of
// its own, past the window manager, and returns once the server has handled
// it. The program that owns the window is thus sent exactly one event, which
// is queued for it ahead of anything it asks the server afterwards.

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    char* end = nullptr;
    errno = 0;
    const auto window = argc == 2 ? (Window) std::strtoul (argv[1], &end, 0) : 0;

    if (window == 0 || errno != 0 || *end != '\0')
    {
        std::fprintf (stderr, "usage: send_close_request WINDOW_ID\n");
        return 2;
    }

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "send_close_request: cannot open the display\n");
        return 1;
    }

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    // No event mask: the server sends it to the client that made the window,
    // and to no one else.
    const auto sent = XSendEvent (display, window, False, NoEventMask, &event) != 0;
    XSync (display, False);
    XCloseDisplay (display);

    if (! sent)
    {
        std::fprintf (stderr, "send_close_request: the close request could not be sent\n");
        return 1;
    }

    return 0;
}
