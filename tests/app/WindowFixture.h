#pragma once

#include "Tree.h"
#include "app/Main.h"
#include "controls/BarGraph.h"
#include "dialogs/TextMemo.h"
#include "dialogs/UnhandledException.h"

#include <QApplication>
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

// Each test gets its own configuration folder, so the filter file is the test's own.
class ConfigFolder {
public:
    ConfigFolder() { qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit()); }
    QString filterFile() const { return m_dir.filePath(QStringLiteral("dirweight/DirweightFilters.txt")); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Runs action on the next modal dialog once its own event loop shows it.
inline void whenModalShows(std::function<void(QDialog *)> action)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

// The lines of the report an error dialog shows.
inline QStringList reportLines(QDialog *errorDialog)
{
    return static_cast<TfrmError *>(errorDialog)->memErrorMsg->toPlainText().split(QRegularExpression(QStringLiteral("\r?\n")));
}

// Closes the next error dialog once it shows, keeping its report's lines.
inline void catchReport(QStringList &lines)
{
    whenModalShows([&lines](QDialog *dialog) {
        lines = reportLines(dialog);
        dialog->close();
    });
}

// The bar whose string data is data, or null.
inline TBar *barFor(const TfrmDirweight &w, const std::string &data)
{
    for (TBar *bar : w.BarGraph1->FBars.items()) {
        if (bar->StringData == QByteArray::fromStdString(data))
            return bar;
    }
    return nullptr;
}

// The captions of the window's context menu while it shows; none when it does not.
inline QStringList shownItems(const TfrmDirweight &w)
{
    QStringList captions;
    if (w.pmnuContext->isVisible()) {
        for (const QAction *item : w.pmnuContext->actions())
            captions << item->text();
    }
    return captions;
}

// Hides menu and runs its item captioned caption.
inline void choose(QMenu *menu, const QString &caption)
{
    for (QAction *item : menu->actions()) {
        if (item->text() == caption) {
            menu->hide();
            item->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no item ") + caption));
}

// What action writes to standard error.
template <class Action> QByteArray standardErrorOf(Action action)
{
    QTemporaryFile captured;
    if (!captured.open())
        return "(standard error could not be captured)";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(captured.handle(), STDERR_FILENO);
    action();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    captured.seek(0);
    return captured.readAll();
}

inline std::unique_ptr<TfrmDirweight> newWindow(const std::vector<std::string> &arguments = {})
{
    return std::make_unique<TfrmDirweight>(arguments);
}

// A/S/T/deep with files at every level, and A/R beside S: A's bars are S (1110 bytes), R (5) and
// the one loose byte.
inline void makeNavigationTree(const Tree &t)
{
    t.file("A/a.bin", 1);
    t.file("A/S/s.bin", 10);
    t.file("A/S/T/t.bin", 100);
    t.file("A/S/T/deep/d.bin", 1000);
    t.file("A/R/r.bin", 5);
}
