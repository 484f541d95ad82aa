#pragma once

#include "engine/request/MeasureOptions.h"

#include <QString>
#include <QToolButton>

class QAction;
class QMenu;

// The tool bar's drop-down of measuring options: one file system, skipped folders, disk usage
// and hard links once. It starts with the options saved at settingsPath and announces each
// choice; the choice takes effect, and is saved, through apply().
class MeasureButton : public QToolButton {
    Q_OBJECT
public:
    MeasureButton(const QString &settingsPath, QWidget *parent);

    const MeasureOptions &options() const { return m_options; }

    QMenu *pmnuMeasure;
    QAction *actOneFileSystem;
    QAction *actSkipFolders; // asks for the folder-name patterns
    QAction *actDiskUsage;
    QAction *actLinksOnce;

    // Saves options and shows them; throws, keeping the options as they were, when they cannot
    // be saved.
    void apply(const MeasureOptions &options);

signals:
    // Options other than the current ones were chosen.
    void optionsChosen(const MeasureOptions &options);

private:
    void choose(const MeasureOptions &options);
    void askForSkipPatterns();
    void showOptions();

    QString m_settingsPath;
    MeasureOptions m_options;
};
