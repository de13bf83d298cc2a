// The close request of a window manager (a WM_DELETE_WINDOW client
// message), the tests for a shown popup and for its pointer grab and a
// hash of what the canvas shows, kept apart from the test sources because
// Xlib's macros clash with GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// True means only that the display opened and the request was issued; whether the program ends is
// for close_and_wait to find out.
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
    // With an empty event mask and no propagation the server delivers the event to the client that
    // created the window, whatever events it selected.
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
    // The grab is itself the probe: the server refuses it with AlreadyGrabbed while another client
    // holds the pointer. A grab that succeeds is given back at once, or it would keep the pointer
    // from the program under test.
    int r = XGrabPointer(dpy, DefaultRootWindow(dpy), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                         None, CurrentTime);
    if (r == GrabSuccess)
        XUngrabPointer(dpy, CurrentTime);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return r == AlreadyGrabbed;
}

namespace {

// A window gone between listing and asking about it is no failure.
int ignore_error(Display *, XErrorEvent *)
{
    return 0;
}

}  // namespace

bool popup_shown()
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    // Xlib's default handler ends the process on an error such as BadWindow. The handler is
    // process-wide, so the former one is kept and put back.
    int (*before)(Display *, XErrorEvent *) = XSetErrorHandler(ignore_error);
    Window root_return, parent, *children = nullptr;
    unsigned int n = 0;
    bool shown = false;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root_return, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !shown; ++i) {
            XWindowAttributes a;
            // The attributes are filled in only when the call succeeds, so it has to stand first
            // in the condition.
            shown = XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable && a.override_redirect &&
                    a.c_class == InputOutput;
        }
        if (children)
            XFree(children);
    }
    // Errors still on their way are taken in here, while ignore_error is in place.
    XSync(dpy, False);
    XSetErrorHandler(before);
    XCloseDisplay(dpy);
    return shown;
}

namespace {

// The largest shown window below `top` that is smaller than it (the
// canvas of the main window), or 0.
Window largest_inner_window(Display *dpy, Window top, long top_area, long &best_area)
{
    Window root_return, parent, *children = nullptr, best = 0;
    unsigned int n = 0;
    if (!XQueryTree(dpy, top, &root_return, &parent, &children, &n))
        return 0;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable || a.c_class != InputOutput)
            continue;
        long area = static_cast<long>(a.width) * a.height;
        // A child as large as the top window is passed over but still searched: in a 1000 by 800
        // top, a 1000 by 800 container is skipped and a 900 by 600 window inside it is taken.
        if (area < top_area && area > best_area) {
            best_area = area;
            best = children[i];
        }
        // The search below starts from the best area so far, so it answers a window only when that
        // one is larger still.
        long inner_area = best_area;
        if (Window inner = largest_inner_window(dpy, children[i], top_area, inner_area)) {
            best_area = inner_area;
            best = inner;
        }
    }
    if (children)
        XFree(children);
    return best;
}

}  // namespace

// A result of 0 makes canvas_settled start its count again and canvas_changed go on waiting.
unsigned long long canvas_image_hash(unsigned long window)
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 0;
    unsigned long long hash = 0;
    XWindowAttributes top;
    if (XGetWindowAttributes(dpy, window, &top)) {
        long area = 0;
        Window canvas = largest_inner_window(dpy, window, static_cast<long>(top.width) * top.height, area);
        XWindowAttributes a;
        if (canvas && XGetWindowAttributes(dpy, canvas, &a)) {
            XImage *image = XGetImage(dpy, canvas, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
            if (image) {
                hash = 1469598103934665603ull;
                for (int y = 0; y < a.height; ++y)
                    for (int x = 0; x < a.width; ++x) {
                        // Multiplying after each pixel makes the result depend on the pixels'
                        // order as well as their values; the unsigned product simply wraps.
                        hash ^= XGetPixel(image, x, y);
                        hash *= 1099511628211ull;
                    }
                XDestroyImage(image);
            }
        }
    }
    XCloseDisplay(dpy);
    return hash;
}
