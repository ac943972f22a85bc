// x11click: clicks the left button at a point of the shown top-level window of a
// program on an X display, as a person would, for tests that drive a real
// executable. The click is sent to the window's own client, so no window manager
// and no input extension is needed.
//   x11click <WM_CLASS name> <x> <y>      (window coordinates; DISPLAY names the display)
// Exit code 0 once clicked, 1 when no such window is shown, 2 on bad arguments.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The largest viewable top-level window of the class: Qt keeps small hidden
// helper windows of the same class beside the real one.
Window findWindow(Display *display, const char *className)
{
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    Window best = 0;
    long bestArea = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count; ++i) {
        XClassHint hint = {};
        if (!XGetClassHint(display, children[i], &hint))
            continue;
        const bool match = hint.res_name && std::strcmp(hint.res_name, className) == 0;
        XFree(hint.res_name);
        XFree(hint.res_class);
        XWindowAttributes attributes = {};
        if (!match || !XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        const long area = long(attributes.width) * attributes.height;
        if (area > bestArea) {
            best = children[i];
            bestArea = area;
        }
    }
    XFree(children);
    return best;
}

void sendButton(Display *display, Window window, int type, int x, int y)
{
    XEvent event = {};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.subwindow = 0;
    event.xbutton.time = CurrentTime;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.same_screen = True;
    event.xbutton.button = Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    Window child = 0;
    XTranslateCoordinates(display, window, event.xbutton.root, x, y, &event.xbutton.x_root,
                          &event.xbutton.y_root, &child);
    XSendEvent(display, window, False, 0, &event);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: x11click <WM_CLASS name> <x> <y>\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11click: cannot open the display\n");
        return 2;
    }
    const Window window = findWindow(display, argv[1]);
    if (!window) {
        XCloseDisplay(display);
        return 1;
    }
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    sendButton(display, window, ButtonPress, x, y);
    sendButton(display, window, ButtonRelease, x, y);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
