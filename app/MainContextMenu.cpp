/*
 * Builds the graph's and the folder tree's context menus into the one shared pmnuContext, and runs
 * what their items do. Each menu is cleared and filled again each time it opens, and each item
 * runs its command through run, so a thrown failure reaches the error dialog. Largest Files and
 * File Types walk the disk under whileMeasuring and keep the graph's title; Show Files reads only
 * the files directly in the folder, without turning the window busy. Each list window's onTrashed
 * leads back to itemTrashed. Moving or deleting a folder of the tree first measures it and checks
 * its identity; a move or delete, or a change found on disk, makes the folder on show be measured
 * again.
 */
#include "app/FolderTree.h"
#include "app/Main.h"
#include "app/MenuItems.h"
#include "app/ScanStatus.h"
#include "controls/Bar.h"
#include "controls/BarGraph.h"
#include "dialogs/FileList.h"
#include "dialogs/FileTypesList.h"
#include "engine/measure/FindFileTypes.h"
#include "engine/measure/FindLargestFiles.h"
#include "engine/results/SizeText.h"
#include "platform/LastFunctionName.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>

#include <cstdint>
#include <optional>

namespace {

// A list's heading says how many files it leaves out because their size could not be read.
void addUnreadableLine(QStringList &heading, const Unreadable &unreadable)
{
    // With no unreadable files the heading gets no extra line.
    if (unreadable.count > 0)
        heading << QStringLiteral("Could not be read: %1").arg(unreadable.count);
}

} // namespace

// The command is copied into the connection's lambda, so it outlives the caller's std::function;
// run hands anything it throws to the error dialog.
QAction *TfrmDirweight::addContextItem(const QString &caption, std::function<void()> command)
{
    QAction *action = pmnuContext->addAction(caption);
    connect(action, &QAction::triggered, this, [this, command] { run(command); });
    return action;
}

void TfrmDirweight::addUpItem()
{
    QAction *up = addContextItem(QStringLiteral("Up"), [this] { actUpExecute(); });
    up->setToolTip(QStringLiteral("Measure the folder above the one on show (Alt+Up)"));
    // Off where folderAbove is empty: at "/" and at the root of a scan read from a file.
    up->setEnabled(!folderAbove().empty());
}

void TfrmDirweight::BarGraph1ContextMenu(TBar *bar, const QPoint &globalPos)
{
    LastFunctionName = "BarGraph1ContextMenu";
    // Nothing is on show before the first scan, and nothing acts while a scan runs.
    if (m_shownFolder.empty() || measuring())
        return;
    // The menu is shared with the tree's and the map's, so items from its last opening are cleared
    // first.
    clearMenuItems(*pmnuContext);
    const std::string data = bar ? bar->StringData.toStdString() : std::string();
    // A bar whose data names a loose-files folder stands for the files lying directly in that
    // folder, not for one item; such a bar, like a click off any bar, gets the folder's items.
    const std::optional<std::string> looseFolder = looseFilesFolder(data);
    if (bar && !looseFolder) {
        // The item is taken when the menu opens, so the question later states the size the bar
        // showed then.
        const TrashItem item = barItem(*bar);
        addContextItem(QStringLiteral("Open"), [this, data] { openBarData(data); });
        offWhileScanShown(addContextItem(QStringLiteral("Open in File Manager"), [data] { openPath(data); }));
        addContextItem(QStringLiteral("Copy Path"), [data] { copyPath(data); });
        offWhileScanShown(addContextItem(QStringLiteral("Move to Trash..."), [this, item] { actMoveToTrashExecute(item); }));
        offWhileScanShown(withDeleteKeys(addContextItem(QStringLiteral("Delete Permanently..."), [this, item] { actDeleteExecute(item); })));
    } else {
        // With no bar the folder is the one on show; for the files bar it is the folder that
        // looseFilesFolder gave, and only the whole folder offers Largest Files and File Types.
        const std::string folder = bar ? *looseFolder : m_shownFolder;
        if (!bar) {
            addContextItem(QStringLiteral("Largest Files..."), [this, folder] { actLargestFilesExecute(folder); });
            addContextItem(QStringLiteral("File Types..."), [this, folder] { actFileTypesExecute(folder); });
        }
        addContextItem(QStringLiteral("Show Files..."), [this, folder] { actShowFilesExecute(folder); });
        offWhileScanShown(addContextItem(QStringLiteral("Open in File Manager"), [folder] { openPath(folder); }));
        addContextItem(QStringLiteral("Copy Path"), [folder] { copyPath(folder); });
    }
    pmnuContext->popup(globalPos);
}

TrashItem TfrmDirweight::barItem(const TBar &bar)
{
    const std::string data = bar.StringData.toStdString();
    const auto ids = m_barIds.find(data);
    // Under "all files" (FActiveFilter 0) the filter name is empty; a bar missing from m_barIds
    // gets default ids.
    return {data, true, static_cast<std::int64_t>(bar.Value), FActiveFilter == 0 ? QString() : GetActiveFilterName(),
            ids == m_barIds.end() ? platform::ItemIds() : ids->second};
}

void TfrmDirweight::deleteKeysPressed()
{
    LastFunctionName = "deleteKeysPressed";
    QWidget *focus = QApplication::focusWidget();
    if (!focus || measuring())
        return;
    // The tree's selection is a folder on disk, so no check for a scan on show is made here.
    if (focus == ShellTreeView1) {
        const std::string folder = ShellTreeView1->selectedPath();
        if (!folder.empty())
            actDeleteFolderExecute(folder);
        return;
    }
    // A subfolder's bar of a folder on disk; the files bar is no one item.
    const TBar *bar = BarGraph1->focusedBar();
    // Only a focused subfolder's bar counts: the files bar, and any bar while a scan read from a
    // file is on show, do nothing.
    if ((focus == BarGraph1 || BarGraph1->isAncestorOf(focus)) && bar && !m_scanShown
        && !looseFilesFolder(bar->StringData.toStdString()))
        actDeleteExecute(barItem(*bar));
}

void TfrmDirweight::ShellTreeView1ContextMenu(const QPoint &globalPos)
{
    LastFunctionName = "ShellTreeView1ContextMenu";
    const std::string folder = ShellTreeView1->selectedPath();
    popupFolderMenu(folder, [this, folder] {
        // The selection may have moved between opening the menu and choosing Measure; then nothing
        // is measured.
        if (ShellTreeView1->selectedPath() == folder)
            ShellTreeView1DblClick();
    }, globalPos, true);
}

void TfrmDirweight::popupFolderMenu(const std::string &folder, std::function<void()> measure, const QPoint &globalPos,
                                    bool diskTree)
{
    if (folder.empty() || measuring())
        return;
    clearMenuItems(*pmnuContext);
    // A folder of the disk's tree is the disk's, whatever the graph shows now.
    const auto fromSource = [this, diskTree](std::function<void()> command) {
        return [this, diskTree, command] {
            if (diskTree)
                leaveScan();
            command();
        };
    };
    addContextItem(QStringLiteral("Measure"), std::move(measure));
    addUpItem();
    addContextItem(QStringLiteral("Largest Files..."), fromSource([this, folder] { actLargestFilesExecute(folder); }));
    addContextItem(QStringLiteral("File Types..."), fromSource([this, folder] { actFileTypesExecute(folder); }));
    addContextItem(QStringLiteral("Show Files..."), fromSource([this, folder] { actShowFilesExecute(folder); }));
    QAction *open = addContextItem(QStringLiteral("Open in File Manager"), [folder] { openPath(folder); });
    addContextItem(QStringLiteral("Copy Path"), [folder] { copyPath(folder); });
    QAction *trash = addContextItem(QStringLiteral("Move to Trash..."), [this, folder] { actMoveFolderToTrashExecute(folder); });
    QAction *remove = withDeleteKeys(addContextItem(QStringLiteral("Delete Permanently..."), [this, folder] { actDeleteFolderExecute(folder); }));
    // Only the disk's tree offers Open Scan, and Devices only at "/"; the map's menu instead turns
    // off the items that need the real folder while a scan is on show.
    if (diskTree) {
        pmnuContext->addSeparator();
        addContextItem(QStringLiteral("Open Scan..."), [this] { actOpenScanExecute(); });
        if (folder == "/")
            addContextItem(QStringLiteral("Devices"), [this] { actDevicesExecute(); });
    } else {
        offWhileScanShown(open);
        offWhileScanShown(trash);
        offWhileScanShown(remove);
    }
    pmnuContext->popup(globalPos);
}

void TfrmDirweight::actShowFilesExecute(const std::string &folder)
{
    LastFunctionName = "actShowFilesExecute";
    const MeasureRequest request = requestFor(folder);
    ScanProgress quiet;
    // SIZE_MAX lists every file, and DirectlyIn keeps to the folder's own files; progress goes to
    // a ScanProgress that nothing shows.
    LargestFilesResult found = findLargestFiles(m_engine, request, SIZE_MAX, quiet, Depth::DirectlyIn);
    const QStringList above = {QFile::decodeName(QByteArray::fromStdString(request.folder())), filterTitleLine(request)};
    const Unreadable unreadable = found.unreadable;
    // The heading captures its lines by value, since the list window outlives this call.
    const ListHeading heading = [above, unreadable](std::size_t files, std::int64_t) {
        QStringList lines = above;
        lines << QStringLiteral("%1 files lie directly in this folder").arg(files);
        addUnreadableLine(lines, unreadable);
        return lines;
    };
    // The shares are of the folder's total where it is known, of the files listed elsewhere.
    const std::int64_t total = folder == m_shownFolder ? m_shownTotal : found.total;
    auto *list = new TfrmFileList(QStringLiteral("Files"), heading, request.folder(), std::move(found.files), total,
                                  bytesColumnTitle(request.options()), this);
    list->offDisk = m_scanShown;
    list->onTrashed = [this](const std::string &path) { run([this, path] { itemTrashed(path); }); };
    list->open();
}

void TfrmDirweight::actLargestFilesExecute(const std::string &folder)
{
    LastFunctionName = "actLargestFilesExecute";
    // Enough to find what takes the space, and a list that opens at once.
    constexpr std::size_t Listed = 1000;
    const MeasureRequest request = requestFor(folder);
    LargestFilesResult found;
    // The walk shows its progress where a scan does; the graph keeps what it showed.
    const QStringList title = BarGraph1->Title;
    const bool walked = whileMeasuring([&](ScanStatus &status) {
        // The guard puts the graph's title back however the walk ends, a throw included.
        const auto keepTitle = qScopeGuard([&] { BarGraph1->Title = title; BarGraph1->update(); });
        found = findLargestFiles(m_engine, request, Listed, status);
    });
    // A walk that whileMeasuring refused (a scan running, the window closed) or that was cancelled
    // opens no list.
    if (!walked || found.cancelled)
        return;
    const QStringList above = {QFile::decodeName(QByteArray::fromStdString(request.folder())), filterTitleLine(request)};
    const Unreadable unreadable = found.unreadable;
    const ListHeading heading = [above, unreadable](std::size_t files, std::int64_t total) {
        QStringList lines = above;
        lines << QStringLiteral("The %1 largest of the files beneath this folder (%2)")
                     .arg(files)
                     .arg(ChooseBestSizeScale(static_cast<long double>(total)));
        addUnreadableLine(lines, unreadable);
        return lines;
    };
    auto *list = new TfrmFileList(QStringLiteral("Largest Files"), heading, request.folder(), std::move(found.files),
                                  found.total, bytesColumnTitle(request.options()), this);
    list->offDisk = m_scanShown;
    list->onTrashed = [this](const std::string &path) { run([this, path] { itemTrashed(path); }); };
    list->open();
}

void TfrmDirweight::actFileTypesExecute(const std::string &folder)
{
    LastFunctionName = "actFileTypesExecute";
    // Enough for any tree's list, and a table per thread that stays small.
    constexpr std::size_t Listed = 100;
    const MeasureRequest request = requestFor(folder);
    FileTypesResult found;
    // The walk shows its progress where a scan does; the graph keeps what it showed.
    const QStringList title = BarGraph1->Title;
    const bool walked = whileMeasuring([&](ScanStatus &status) {
        const auto keepTitle = qScopeGuard([&] { BarGraph1->Title = title; BarGraph1->update(); });
        found = findFileTypes(m_engine, request, Listed, status);
    });
    if (!walked || found.cancelled)
        return;
    QStringList heading = {QFile::decodeName(QByteArray::fromStdString(request.folder())), filterTitleLine(request),
                           QStringLiteral("The types of the files beneath this folder (%1)")
                               .arg(ChooseBestSizeScale(static_cast<long double>(found.total)))};
    addUnreadableLine(heading, found.unreadable);
    auto *list = new TfrmFileTypes(heading, std::move(found.types), found.total, bytesColumnTitle(request.options()),
                                   this);
    // Called whenever the list needs them, so it sees the filters as they are then.
    list->currentFilters = [this] { return FFilters; };
    list->onMakeFilter = [this](const std::string &name, const std::string &patterns) {
        run([this, name, patterns] {
            FFilters.push_back(makeFilterEntry(name, patterns));
            // The new entry is last; FActiveFilter k means entry k - 1, so passing the new size
            // makes it the active filter: with three filters, the new one is entry 3 and
            // FilterClick(4).
            FilterClick(static_cast<int>(FFilters.size()));
        });
    };
    list->open();
}

void TfrmDirweight::actMoveToTrashExecute(const TrashItem &item)
{
    LastFunctionName = "actMoveToTrashExecute";
    // A refused move still measures again when the item changed since it was measured, so the
    // graph stops showing what may be gone.
    if (confirmAndMoveToTrash(this, item) || changedSinceMeasured(item))
        itemTrashed(item.path);
}

void TfrmDirweight::actMoveFolderToTrashExecute(const std::string &folder)
{
    LastFunctionName = "actMoveFolderToTrashExecute";
    if (const std::optional<TrashItem> item = measuredFolderItem(folder, ItemAction::Trash))
        actMoveToTrashExecute(*item);
}

void TfrmDirweight::actDeleteExecute(const TrashItem &item)
{
    LastFunctionName = "actDeleteExecute";
    if (confirmAndDelete(this, item) || changedSinceMeasured(item))
        itemTrashed(item.path);
}

void TfrmDirweight::actDeleteFolderExecute(const std::string &folder)
{
    LastFunctionName = "actDeleteFolderExecute";
    if (const std::optional<TrashItem> item = measuredFolderItem(folder, ItemAction::Delete))
        actDeleteExecute(*item);
}

std::optional<TrashItem> TfrmDirweight::measuredFolderItem(const std::string &folder, ItemAction action)
{
    // The question says how much goes; a folder of the tree may not have been measured yet. What
    // is measured is what may go: its identity is taken first, and the walk must have found that
    // very folder at the path, not one that a link swapped into the path led it to meanwhile.
    const platform::ItemIds ids = idsNow(folder);
    // opened receives the identity of the folder the walk actually opened.
    FolderMeasure measured;
    platform::FolderId opened;
    const QStringList title = BarGraph1->Title;
    const bool walked = whileMeasuring([&](ScanStatus &status) {
        const auto keepTitle = qScopeGuard([&] { BarGraph1->Title = title; BarGraph1->update(); });
        const SizeEngine::ScanTurn turn(m_engine);
        // One folder is measured, so the progress counts to 1.
        status.measuringBegins(QFile::decodeName(QByteArray::fromStdString(folder)), 1);
        measured = m_engine.measureFolderAsOpened(folder, GetActiveFilterString(), opened, status);
    });
    // A cancel leaves a partial size, which the question must not offer.
    if (!walked || m_engine.cancelRequested())
        return std::nullopt;
    // The identity taken before the walk must match the one the walk opened; a default FolderId,
    // meaning none was taken, is refused too.
    if (ids.item == platform::FolderId() || !(opened == ids.item)) {
        tellRefused(this, action, folder, QStringLiteral("it changed since it was measured"));
        return std::nullopt;
    }
    return TrashItem{folder, true, measured.bytes, FActiveFilter == 0 ? QString() : GetActiveFilterName(), ids};
}

bool TfrmDirweight::changedSinceMeasured(const TrashItem &item)
{
    // What the graph shows of an item that went or changed meanwhile is no longer the disk's.
    const platform::ItemIds now = idsNow(item.path);
    // Both the parent folder's and the item's identity must still match the ones measured.
    return !(now.folder == item.ids.folder && now.item == item.ids.item);
}

void TfrmDirweight::itemTrashed(const std::string &path)
{
    // The cached totals of path and of every folder above it are dropped before the folder on show
    // is measured again, so no stale total is reused.
    m_engine.forgetFolderAndAbove(path);
    actFindSizesExecute();
}
