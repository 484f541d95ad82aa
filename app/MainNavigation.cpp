#include "app/DeviceBars.h"
#include "app/FolderTree.h"
#include "app/Main.h"
#include "app/MenuItems.h"
#include "controls/Bar.h"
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
    if (!FWorkingPath.empty())
        FHistory.push_back(FWorkingPath);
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
    if (!FHistory.empty()) {
        FWorkingPath = FHistory.back();
        FHistory.pop_back();
        actFindSizesExecute();
    }
    setBackEnabledFromHistory();
}

void TfrmDirweight::pmnuHistoryPopup()
{
    LastFunctionName = "pmnuHistoryPopup";
    clearMenuItems(*pmnuHistory);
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
    FWorkingPath = FHistory[static_cast<std::size_t>(index)];
    FHistory.resize(static_cast<std::size_t>(index));
    setBackEnabledFromHistory();
    actFindSizesExecute();
}

void TfrmDirweight::BarGraph1BarMouseDown(TBar *sender)
{
    LastFunctionName = "BarGraph1BarMouseDown";
    // The scan below destroys every bar, the sender included: take what is needed first.
    openBarData(sender->StringData.toStdString());
}

void TfrmDirweight::openBarData(const std::string &data)
{
    if (const std::optional<std::string> folder = looseFilesFolder(data)) {
        // A scan's files are listed: there is no folder on disk to open.
        if (m_scanShown)
            return actShowFilesExecute(*folder);
        FWorkingPath = *folder;
        actExploreExecute();
        return;
    }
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
    if (!FWorkingPath.empty() && FWorkingPath != DevicesPlace && !m_scanShown)
        openPath(FWorkingPath);
}

void TfrmDirweight::tbtnRefreshClick()
{
    LastFunctionName = "tbtnRefreshClick";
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
