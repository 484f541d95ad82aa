#pragma once

#include <QProcess>
#include <QString>

// A virtual X server of its own for one test, on a display number the server picks itself, so
// tests running side by side never collide. It is stopped when this object goes.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // ":N", or empty when the server could not be started.
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};
