#pragma once

#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QString>

#include <functional>

struct _XDisplay;

// A connection to an X display that hears of every top-level window as it is mapped or renamed,
// so a test waits for a window by the server's events instead of looking again and again. Made
// before the program starts, it misses none of its windows.
class DisplayWatch {
public:
    explicit DisplayWatch(const QString &display);
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch &) = delete;
    DisplayWatch &operator=(const DisplayWatch &) = delete;

    bool isOpen() const { return m_display != nullptr; }

    // The first mapped top-level window whose title matches title, or 0 once keepWaiting says
    // no or patienceMs have passed. keepWaiting runs between events, at least every 100 ms.
    unsigned long waitForWindow(const QRegularExpression &title, int patienceMs, const std::function<bool()> &keepWaiting);

    // The title a window manager would show: the UTF-8 name where the window sets one.
    QString title(unsigned long window);

    // What the window shows now in area (all of it when area is null); a null image when the
    // window is gone.
    QImage grab(unsigned long window, QRect area = {});

private:
    bool matches(unsigned long window, const QRegularExpression &title);

    _XDisplay *m_display = nullptr;
};
