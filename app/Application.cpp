/*
 * Catches any exception escaping event delivery, passes it to onException if set, and reports the
 * event unhandled.
 */
#include "app/Application.h"

DirweightApplication::DirweightApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool DirweightApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (onException)
            onException(std::current_exception());
        return false;
    }
}
