#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// Qt must never see a C++ exception: whatever an event handler lets escape ends here and goes
// to the failure handler (the main window's error dialog), and the program goes on.
class DirweightApplication : public QApplication {
    Q_OBJECT
public:
    DirweightApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    std::function<void(std::exception_ptr)> onException;
};
