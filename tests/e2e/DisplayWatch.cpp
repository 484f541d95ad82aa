/*
 * Watches an X display through Xlib for top-level windows, reading their titles and pixels. The
 * constructor installs an error handler, opens the connection and selects substructure events on
 * the root, so creations and maps of its children queue up from then on. waitForWindow checks the
 * children already present, then drains queued events and sleeps in poll on the connection's
 * socket between batches. Every candidate goes through matches, which requires a viewable window
 * before comparing title(). grab copies a region with XGetImage and rescales each channel by the
 * visual's masks. All methods share m_display and return empty results when it did not open.
 */
#include "DisplayWatch.h"

#include <QDeadlineTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

namespace {

// A window can go between the event that names it and the request that reads it; that is no
// failure of the test, and Xlib's default handler would end the process for it.
int ignoreErrors(Display *, XErrorEvent *)
{
    // Xlib ignores the handler's return value; the request that failed then reports its own
    // failure status to its caller.
    return 0;
}

// The shift that brings a channel mask's lowest set bit to bit 0: 0xff00 gives 8, and a zero mask
// gives 0.
int lowestBit(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

DisplayWatch::DisplayWatch(const QString &display)
{
    // The handler is process-wide, not per connection, and is installed before any request can
    // fail.
    XSetErrorHandler(ignoreErrors);
    m_display = XOpenDisplay(display.toLocal8Bit().constData());
    if (!m_display)
        return;
    // Substructure events on the root report each child created or mapped, and they queue from
    // here on even before waitForWindow runs.
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    // The server must apply the selection before the constructor returns, or a program started
    // next could map a window that no event reports.
    XSync(m_display, False);
}

DisplayWatch::~DisplayWatch()
{
    if (m_display)
        XCloseDisplay(m_display);
}

unsigned long DisplayWatch::waitForWindow(const QRegularExpression &title, int patienceMs,
                                          const std::function<bool()> &keepWaiting)
{
    if (!m_display)
        return 0;
    // Windows mapped before the call.
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    // Property events are selected on each existing child, so a later rename arrives as
    // PropertyNotify; a child that already matches is returned at once, and the list Xlib
    // allocated is freed on both exits.
    if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XSelectInput(m_display, children[i], PropertyChangeMask);
            if (matches(children[i], title)) {
                const Window found = children[i];
                XFree(children);
                return found;
            }
        }
        XFree(children);
    }
    const QDeadlineTimer deadline(patienceMs);
    const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
    while (!deadline.hasExpired() && keepWaiting()) {
        // XPending does not block; every queued event is handled before the loop sleeps again.
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            Window candidate = 0;
            // A new child only gets property selection here: it cannot be viewable before its
            // MapNotify, and a title set before mapping is read when that event comes.
            if (event.type == CreateNotify)
                XSelectInput(m_display, event.xcreatewindow.window, PropertyChangeMask);
            else if (event.type == MapNotify)
                candidate = event.xmap.window;
            else if (event.type == PropertyNotify && (event.xproperty.atom == netName || event.xproperty.atom == XA_WM_NAME))
                candidate = event.xproperty.window;
            if (candidate && matches(candidate, title))
                return candidate;
        }
        // Waits at most 100 ms for the socket to become readable, so new events wake the loop
        // without spinning.
        pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
        poll(&connection, 1, 100);
    }
    return 0;
}

bool DisplayWatch::matches(unsigned long window, const QRegularExpression &title)
{
    XWindowAttributes attributes;
    // A window that has gone makes XGetWindowAttributes fail, which the installed handler turns
    // into false here rather than an exit.
    if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    return title.match(this->title(window)).hasMatch();
}

QString DisplayWatch::title(unsigned long window)
{
    if (!m_display)
        return {};
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    // Asks for up to 65536 32-bit units of _NET_WM_NAME typed UTF8_STRING; for this 8-bit
    // property, items counts bytes.
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False), 0, 65536, False, utf8, &type,
                           &format, &items, &after, &data) == Success && data) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(items));
        // The buffer is freed before the type check, so it is released whichever way the check
        // goes.
        XFree(data);
        if (type == utf8)
            return name;
    }
    char *name = nullptr;
    // Falls back to WM_NAME, decoded as Latin-1.
    if (!XFetchName(m_display, window, &name) || !name)
        return {};
    const QString text = QString::fromLatin1(name);
    XFree(name);
    return text;
}

QImage DisplayWatch::grab(unsigned long window, QRect area)
{
    XWindowAttributes attributes;
    if (!m_display || !XGetWindowAttributes(m_display, window, &attributes))
        return {};
    // A null area means the whole window; any other is clipped to it, so (780, 590, 40, 40) on an
    // 800x600 window becomes (780, 590, 20, 10).
    area = area.isNull() ? QRect(0, 0, attributes.width, attributes.height)
                         : area.intersected(QRect(0, 0, attributes.width, attributes.height));
    if (area.isEmpty())
        return {};
    XImage *image = XGetImage(m_display, window, area.x(), area.y(), static_cast<unsigned>(area.width()),
                              static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    const int redShift = lowestBit(image->red_mask);
    const int greenShift = lowestBit(image->green_mask);
    const int blueShift = lowestBit(image->blue_mask);
    // Masks, shifts down and scales to 0..255 by the mask's full value: with red mask 0xf800, the
    // shift is 11 and top is 31, so a raw 16 gives 16 * 255 / 31 = 131. A zero mask divides by 1.
    auto channel = [](unsigned long pixel, unsigned long mask, int shift) {
        const unsigned long top = mask >> shift;
        return static_cast<int>(((pixel & mask) >> shift) * 255 / (top ? top : 1));
    };
    QImage shot(image->width, image->height, QImage::Format_RGB32);
    for (int y = 0; y < image->height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(shot.scanLine(y));
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            row[x] = qRgb(channel(pixel, image->red_mask, redShift), channel(pixel, image->green_mask, greenShift),
                          channel(pixel, image->blue_mask, blueShift));
        }
    }
    // The XImage belongs to Xlib and is freed once its pixels are copied into shot.
    XDestroyImage(image);
    return shot;
}
