#include "app/Main.h"
#include "app/MenuItems.h"
#include "app/ScanStatus.h"
#include "controls/Bar.h"
#include "dialogs/FileList.h"
#include "controls/BarGraph.h"
#include "engine/FileRow.h"
#include "engine/FindLargestFiles.h"
#include "engine/SizeText.h"
#include "platform/LastFunctionName.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QToolBar>

void TfrmDirweight::BarGraph1ContextMenu(TBar *bar, const QPoint &globalPos)
{
    LastFunctionName = "BarGraph1ContextMenu";
    // Nothing is on show before the first scan, and nothing acts while a scan runs.
    if (m_shownFolder.empty() || !ToolBar1->isEnabled())
        return;
    clearMenuItems(*pmnuContext);
    auto add = [this](const QString &caption, std::function<void()> command) {
        connect(pmnuContext->addAction(caption), &QAction::triggered, this, [this, command] { run(command); });
    };
    const std::string data = bar ? bar->StringData.toStdString() : std::string();
    if (bar && !data.starts_with('*')) {
        const auto ids = m_barIds.find(data);
        const TrashItem item{data, true, static_cast<std::int64_t>(bar->Value),
                             FActiveFilter == 0 ? QString() : GetActiveFilterName(),
                             ids == m_barIds.end() ? platform::ItemIds() : ids->second};
        add(QStringLiteral("Open"), [this, data] { openBarData(data); });
        add(QStringLiteral("Open in File Manager"), [data] { openPath(data); });
        add(QStringLiteral("Copy Path"), [data] { copyPath(data); });
        add(QStringLiteral("Move to Trash..."), [this, item] { actMoveToTrashExecute(item); });
    } else {
        const std::string folder = bar ? data.substr(1) : m_shownFolder;
        if (!bar)
            add(QStringLiteral("Largest Files..."), [this] { actLargestFilesExecute(); });
        add(QStringLiteral("Show Files..."), [this, folder] { actShowFilesExecute(folder); });
        add(QStringLiteral("Open in File Manager"), [folder] { openPath(folder); });
        add(QStringLiteral("Copy Path"), [folder] { copyPath(folder); });
    }
    pmnuContext->popup(globalPos);
}

void TfrmDirweight::actShowFilesExecute(const std::string &folder)
{
    LastFunctionName = "actShowFilesExecute";
    std::vector<FileRow> rows = filesDirectlyIn(m_engine, folder, GetActiveFilterString());
    const QStringList heading = {QFile::decodeName(QByteArray::fromStdString(folder)),
                                 QStringLiteral("Filter: ") + GetActiveFilterName(),
                                 QStringLiteral("%1 files lie directly in this folder").arg(rows.size())};
    auto *list = new TfrmFileList(QStringLiteral("Files"), heading, folder, std::move(rows), m_shownTotal, this);
    list->onTrashed = [this](const std::string &path) { run([this, path] { itemTrashed(path); }); };
    list->open();
}

void TfrmDirweight::actLargestFilesExecute()
{
    LastFunctionName = "actLargestFilesExecute";
    // Enough to find what takes the space, and a list that opens at once.
    constexpr std::size_t Listed = 1000;
    const std::string folder = m_shownFolder;
    const QString filterName = GetActiveFilterName();
    LargestFilesResult found;
    // The walk shows its progress where a scan does; the graph keeps what it showed.
    const QStringList title = BarGraph1->Title;
    const bool walked = whileMeasuring([&](ScanStatus &status) {
        const auto keepTitle = qScopeGuard([&] { BarGraph1->Title = title; BarGraph1->update(); });
        found = findLargestFiles(m_engine, folder, GetActiveFilterString(), Listed, status);
    });
    if (!walked || found.cancelled)
        return;
    const QStringList heading = {QFile::decodeName(QByteArray::fromStdString(folder)),
                                 QStringLiteral("Filter: ") + filterName,
                                 QStringLiteral("The %1 largest of the files beneath this folder (%2)")
                                     .arg(found.files.size())
                                     .arg(ChooseBestSizeScale(static_cast<long double>(found.total)))};
    auto *list = new TfrmFileList(QStringLiteral("Largest Files"), heading, folder, std::move(found.files),
                                  found.total, this);
    list->onTrashed = [this](const std::string &path) { run([this, path] { itemTrashed(path); }); };
    list->open();
}

void TfrmDirweight::actMoveToTrashExecute(const TrashItem &item)
{
    LastFunctionName = "actMoveToTrashExecute";
    if (confirmAndMoveToTrash(this, item))
        itemTrashed(item.path);
}

void TfrmDirweight::itemTrashed(const std::string &path)
{
    m_engine.forgetFolderAndAbove(path);
    actFindSizesExecute();
}
