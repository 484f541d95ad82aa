/*
 * A tool button whose drop-down menu holds four checkable measure options. m_options holds the
 * options last applied, loaded from the settings file at construction. A menu choice builds a
 * changed copy, resets the check marks to m_options and emits optionsChosen only when the key text
 * differs. The receiver is expected to call apply, which saves the options and makes them current,
 * so the check marks show only options that were applied.
 */
#include "app/MeasureButton.h"

#include "app/MeasureSettings.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QStyle>

MeasureButton::MeasureButton(const QString &settingsPath, QWidget *parent)
    : QToolButton(parent), m_settingsPath(settingsPath), m_options(loadMeasureOptions(settingsPath))
{
    setText(QStringLiteral("Measure"));
    setIcon(QIcon::fromTheme(QStringLiteral("preferences-system"), style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    setToolTip(QStringLiteral("How folders are measured: file systems, skipped folders, disk usage, hard links"));
    setPopupMode(QToolButton::InstantPopup);

    pmnuMeasure = new QMenu(this);
    auto checkable = [this](const QString &caption) {
        QAction *action = pmnuMeasure->addAction(caption);
        action->setCheckable(true);
        return action;
    };
    actOneFileSystem = checkable(QStringLiteral("Stay on one file system"));
    actSkipFolders = checkable(QStringLiteral("Skip folders..."));
    actDiskUsage = checkable(QStringLiteral("Disk usage instead of apparent size"));
    actLinksOnce = checkable(QStringLiteral("Hard links once"));
    setMenu(pmnuMeasure);
    // Sets the check marks and the skip caption from the loaded options before any action is
    // connected.
    showOptions();

    connect(actOneFileSystem, &QAction::triggered, this, [this](bool on) {
        MeasureOptions next = m_options;
        next.oneFileSystem = on;
        choose(next);
    });
    connect(actSkipFolders, &QAction::triggered, this, [this] { askForSkipPatterns(); });
    connect(actDiskUsage, &QAction::triggered, this, [this](bool on) {
        MeasureOptions next = m_options;
        next.diskUsage = on;
        choose(next);
    });
    connect(actLinksOnce, &QAction::triggered, this, [this](bool on) {
        MeasureOptions next = m_options;
        next.linksOnce = on;
        choose(next);
    });
}

void MeasureButton::showOptions()
{
    actOneFileSystem->setChecked(m_options.oneFileSystem);
    const QString skip = QString::fromStdString(normalizedSkip(m_options.skip));
    actSkipFolders->setChecked(!skip.isEmpty());
    // An empty pattern list leaves the item unchecked with its plain caption. Otherwise the
    // caption shows the patterns as normalizedSkip returns them.
    actSkipFolders->setText(skip.isEmpty() ? QStringLiteral("Skip folders...")
                                           : QStringLiteral("Skip folders: %1...").arg(skip));
    actDiskUsage->setChecked(m_options.diskUsage);
    actLinksOnce->setChecked(m_options.linksOnce);
}

void MeasureButton::askForSkipPatterns()
{
    showOptions(); // the click toggled the check mark; the patterns decide it
    bool ok = false;
    const QString patterns = QInputDialog::getText(
        window(), QStringLiteral("Skip Folders"),
        QStringLiteral("Folders whose names match are not measured (patterns separated by \";\"):"), QLineEdit::Normal,
        QString::fromStdString(normalizedSkip(m_options.skip)), &ok);
    // On Cancel the options stay, and the check mark was already restored above.
    if (!ok)
        return;
    MeasureOptions next = m_options;
    next.skip = patterns.toStdString();
    choose(next);
}

void MeasureButton::choose(const MeasureOptions &options)
{
    // Shows m_options, not the new set, so the marks revert until apply adopts the choice; two
    // sets with the same keyText count as no change and emit nothing.
    showOptions();
    if (options.keyText() != m_options.keyText())
        emit optionsChosen(options);
}

void MeasureButton::apply(const MeasureOptions &options)
{
    // Saved before being adopted, so the settings file and the button agree once this returns.
    saveMeasureOptions(m_settingsPath, options);
    m_options = options;
    showOptions();
}
