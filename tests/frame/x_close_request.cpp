// The close request of a window manager (a WM_DELETE_WINDOW client
// message) and the test for a popup's pointer grab, kept apart from the
// test sources because Xlib's macros clash with GoogleTest's names.
#include <X11/Xlib.h>

bool send_close_request(unsigned long window)
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, window, False, NoEventMask, &event);
    XFlush(dpy);
    XCloseDisplay(dpy);
    return true;
}

bool pointer_grabbed_elsewhere()
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    int r = XGrabPointer(dpy, DefaultRootWindow(dpy), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                         None, CurrentTime);
    if (r == GrabSuccess)
        XUngrabPointer(dpy, CurrentTime);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return r == AlreadyGrabbed;
}
