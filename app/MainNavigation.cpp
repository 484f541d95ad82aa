/*
 * Moves the window from folder to folder and keeps the way back and forward. FWorkingPath is the
 * folder to show, FHistory a stack of earlier folders for Back, and m_forward a stack of folders
 * that Back or the history menu stepped away from, taken again by Forward. Each move records where
 * it came from, sets FWorkingPath and only then calls actFindSizesExecute, which measures whatever
 * FWorkingPath holds. Back, Up and the history menu capture the folder being left first, and after
 * the scan they focus the bar of that folder, because the scan rebuilds every bar.
 */
#include "app/DeviceBars.h"
#include "app/FolderTree.h"
#include "app/Main.h"
#include "app/MenuItems.h"
#include "controls/Bar.h"
#include "controls/BarGraph.h"
#include "engine/stored/StoredTree.h"
#include "platform/DirReader.h"
#include "platform/LastFunctionName.h"

#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QToolButton>
#include <QUrl>

void TfrmDirweight::actAddWorkingPathToHistoryExecute()
{
    LastFunctionName = "actAddWorkingPathToHistoryExecute";
    // A folder chosen anew ends the way that Forward would have retraced.
    m_forward.clear();
    pushWorkingPath();
}

void TfrmDirweight::pushWorkingPath()
{
    // An empty working path is never recorded, so Back never leads to nothing.
    if (!FWorkingPath.empty())
        FHistory.push_back(FWorkingPath);
    setBackEnabledFromHistory();
}

void TfrmDirweight::forgetHistory()
{
    FHistory.clear();
    m_forward.clear();
    setBackEnabledFromHistory();
}

void TfrmDirweight::setBackEnabledFromHistory()
{
    tbtnBack->setEnabled(!FHistory.empty());
}

void TfrmDirweight::ShellTreeView1DblClick()
{
    LastFunctionName = "ShellTreeView1DblClick";
    const std::string path = ShellTreeView1->selectedPath();
    if (path.empty() || !platform::isExistingFolder(path.c_str()))
        return;
    leaveScan();
    actAddWorkingPathToHistoryExecute();
    FWorkingPath = path;
    ShellTreeView1->expandSelected();
    actFindSizesExecute();
}

void TfrmDirweight::tbtnBackClick()
{
    LastFunctionName = "tbtnBackClick";
    // With an empty history nothing moves, and only the button state is refreshed.
    if (!FHistory.empty()) {
        const std::string from = FWorkingPath;
        if (!from.empty())
            m_forward.push_back(from);
        FWorkingPath = FHistory.back();
        FHistory.pop_back();
        actFindSizesExecute();
        // Called after the scan because the bars it looks for only exist once the scan has rebuilt
        // them.
        focusBarOf(from);
    }
    setBackEnabledFromHistory();
}

void TfrmDirweight::actForwardExecute()
{
    LastFunctionName = "actForwardExecute";
    if (m_forward.empty())
        return;
    // Unlike a fresh choice, this records the current folder without clearing m_forward, so the
    // rest of the forward chain stays.
    pushWorkingPath();
    FWorkingPath = std::move(m_forward.back());
    m_forward.pop_back();
    actFindSizesExecute();
}

void TfrmDirweight::actUpExecute()
{
    LastFunctionName = "actUpExecute";
    const std::string above = folderAbove();
    if (above.empty())
        return;
    const std::string from = FWorkingPath;
    actAddWorkingPathToHistoryExecute();
    FWorkingPath = above;
    actFindSizesExecute();
    focusBarOf(from);
}

// Example: with the key "/home/user/", the search starts before the final '/' and finds the one at
// 5, giving "/home"; for "/home/" the cut is 0, giving "/".
std::string TfrmDirweight::folderAbove() const
{
    if (FWorkingPath.empty())
        return {};
    const std::string key = withTrailingDelimiter(FWorkingPath);
    // A scan read from a file holds nothing above the folder it was made of.
    if (key == "/" || (m_scanShown && key == withTrailingDelimiter(m_scan->rootPath())))
        return {};
    // Starting at size - 2 skips the trailing delimiter, so the slash found is the one before the
    // last name.
    const std::size_t cut = key.find_last_of('/', key.size() - 2);
    if (cut == std::string::npos)
        return {};
    return cut == 0 ? std::string("/") : key.substr(0, cut);
}

void TfrmDirweight::focusBarOf(const std::string &folder)
{
    // Both sides get a trailing delimiter, so "/a" and "/a/" match; if no bar matches, the focus
    // stays as it is.
    const std::string key = withTrailingDelimiter(folder);
    for (TBar *bar : BarGraph1->FBars.items()) {
        const std::string data = bar->StringData.toStdString();
        // Bars of loose files are skipped, as their data does not name a folder.
        if (!looseFilesFolder(data) && withTrailingDelimiter(data) == key)
            return BarGraph1->setFocusedBar(bar);
    }
}

void TfrmDirweight::pmnuHistoryPopup()
{
    LastFunctionName = "pmnuHistoryPopup";
    clearMenuItems(*pmnuHistory);
    // The menu is rebuilt from FHistory at each popup, oldest first. The item's position is used
    // as an index into FHistory and checked by BackHistoryClick.
    for (const std::string &path : FHistory) {
        addMenuItem(*pmnuHistory, placeCaption(path), false,
                    [this](int position) { run([this, position] { BackHistoryClick(position); }); });
    }
}

void TfrmDirweight::BackHistoryClick(int index)
{
    LastFunctionName = "BackHistoryClick";
    if (index < 0 || static_cast<std::size_t>(index) >= FHistory.size())
        return;
    const std::string from = FWorkingPath;
    // Forward retraces the steps back, the nearest first.
    if (!from.empty())
        m_forward.push_back(from);
    // Example: history [A, B, C] on D, index 1: m_forward gets D then C, FWorkingPath becomes B
    // and the history is cut to [A]. Forward pops C first.
    for (std::size_t i = FHistory.size() - 1; i > static_cast<std::size_t>(index); --i)
        m_forward.push_back(FHistory[i]);
    FWorkingPath = FHistory[static_cast<std::size_t>(index)];
    FHistory.resize(static_cast<std::size_t>(index));
    setBackEnabledFromHistory();
    actFindSizesExecute();
    focusBarOf(from);
}

void TfrmDirweight::BarGraph1BarMouseDown(TBar *sender)
{
    LastFunctionName = "BarGraph1BarMouseDown";
    // The scan below destroys every bar, the sender included: take what is needed first.
    openBarData(sender->StringData.toStdString());
}

void TfrmDirweight::openBarData(const std::string &data)
{
    // A bar of loose files has no subfolder to measure, so it is either listed or opened instead.
    if (const std::optional<std::string> folder = looseFilesFolder(data)) {
        // A scan's files are listed: there is no folder on disk to open.
        if (m_scanShown)
            return actShowFilesExecute(*folder);
        // Set with no history entry, because actExploreExecute opens whatever FWorkingPath holds.
        FWorkingPath = *folder;
        actExploreExecute();
        return;
    }
    // Clears m_forward too, as any newly chosen folder does.
    actAddWorkingPathToHistoryExecute();
    FWorkingPath = data;
    actFindSizesExecute();
}

void TfrmDirweight::tbtnExploreClick()
{
    LastFunctionName = "tbtnExploreClick";
    actExploreExecute();
}

void TfrmDirweight::actExploreExecute()
{
    LastFunctionName = "actExploreExecute";
    // Nothing is opened for no folder, for the devices place or while a scan is shown.
    if (!FWorkingPath.empty() && FWorkingPath != DevicesPlace && !m_scanShown)
        openPath(FWorkingPath);
}

void TfrmDirweight::tbtnRefreshClick()
{
    LastFunctionName = "tbtnRefreshClick";
    // actFindSizesExecute measures with the cache allowed, so clearing it first is what makes
    // Refresh measure afresh.
    m_engine.ClearFolderCache(GetActiveFilterString());
    actFindSizesExecute();
}

void TfrmDirweight::Image1Click()
{
    LastFunctionName = "Image1Click";
    try {
        QDesktopServices::openUrl(QUrl(QStringLiteral(DIRWEIGHT_WEBSITE_URL)));
    } catch (...) {
        // The web site is a courtesy; a failure to open it is not the user's concern.
    }
}
