#include "app/Main.h"
#include "app/MenuItems.h"
#include "app/ScanStatus.h"
#include "controls/Bar.h"
#include "dialogs/FileList.h"
#include "controls/BarGraph.h"
#include "engine/FindLargestFiles.h"
#include "engine/SizeText.h"
#include "platform/LastFunctionName.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>

#include <cstdint>
#include <optional>

namespace {

// A list's heading says how many files it leaves out because their size could not be read.
void addUnreadableLine(QStringList &heading, const Unreadable &unreadable)
{
    if (unreadable.count > 0)
        heading << QStringLiteral("Could not be read: %1").arg(unreadable.count);
}

} // namespace

void TfrmDirweight::BarGraph1ContextMenu(TBar *bar, const QPoint &globalPos)
{
    LastFunctionName = "BarGraph1ContextMenu";
    // Nothing is on show before the first scan, and nothing acts while a scan runs.
    if (m_shownFolder.empty() || measuring())
        return;
    clearMenuItems(*pmnuContext);
    auto add = [this](const QString &caption, std::function<void()> command) {
        connect(pmnuContext->addAction(caption), &QAction::triggered, this, [this, command] { run(command); });
    };
    const std::string data = bar ? bar->StringData.toStdString() : std::string();
    const std::optional<std::string> looseFolder = looseFilesFolder(data);
    if (bar && !looseFolder) {
        const TrashItem item{data, true, static_cast<std::int64_t>(bar->Value),
                             FActiveFilter == 0 ? QString() : GetActiveFilterName()};
        add(QStringLiteral("Open"), [this, data] { openBarData(data); });
        add(QStringLiteral("Open in File Manager"), [data] { openPath(data); });
        add(QStringLiteral("Copy Path"), [data] { copyPath(data); });
        add(QStringLiteral("Move to Trash..."), [this, item] { actMoveToTrashExecute(item); });
    } else {
        const std::string folder = bar ? *looseFolder : m_shownFolder;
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
    const MeasureRequest request = requestFor(folder);
    ScanProgress quiet;
    LargestFilesResult found = findLargestFiles(m_engine, request, SIZE_MAX, quiet, Depth::DirectlyIn);
    QStringList heading = {QFile::decodeName(QByteArray::fromStdString(request.folder())), filterTitleLine(request),
                           QStringLiteral("%1 files lie directly in this folder").arg(found.files.size())};
    addUnreadableLine(heading, found.unreadable);
    auto *list = new TfrmFileList(QStringLiteral("Files"), heading, request.folder(), std::move(found.files),
                                  m_shownTotal, bytesColumnTitle(request.options()), this);
    list->onTrashed = [this](const std::string &path) { run([this, path] { itemTrashed(path); }); };
    list->open();
}

void TfrmDirweight::actLargestFilesExecute()
{
    LastFunctionName = "actLargestFilesExecute";
    // Enough to find what takes the space, and a list that opens at once.
    constexpr std::size_t Listed = 1000;
    const MeasureRequest request = requestFor(m_shownFolder);
    LargestFilesResult found;
    // The walk shows its progress where a scan does; the graph keeps what it showed.
    const QStringList title = BarGraph1->Title;
    const bool walked = whileMeasuring([&](ScanStatus &status) {
        const auto keepTitle = qScopeGuard([&] { BarGraph1->Title = title; BarGraph1->update(); });
        found = findLargestFiles(m_engine, request, Listed, status);
    });
    if (!walked || found.cancelled)
        return;
    QStringList heading = {QFile::decodeName(QByteArray::fromStdString(request.folder())), filterTitleLine(request),
                           QStringLiteral("The %1 largest of the files beneath this folder (%2)")
                               .arg(found.files.size())
                               .arg(ChooseBestSizeScale(static_cast<long double>(found.total)))};
    addUnreadableLine(heading, found.unreadable);
    auto *list = new TfrmFileList(QStringLiteral("Largest Files"), heading, request.folder(), std::move(found.files),
                                  found.total, bytesColumnTitle(request.options()), this);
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
