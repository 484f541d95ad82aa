#include "app/FolderTree.h"
#include "app/Main.h"
#include "app/ScanStatus.h"
#include "controls/BarGraph.h"
#include "engine/Scan.h"
#include "platform/DirReader.h"
#include "platform/EventPump.h"
#include "platform/LastFunctionName.h"

#include <QApplication>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Puts the window back into its idle state however a scan ends.
class IdleOnExit {
public:
    IdleOnExit(QWidget &tree, QWidget &scrollBox, QWidget &toolBar, QToolButton &back)
        : m_tree(tree), m_scrollBox(scrollBox), m_toolBar(toolBar), m_back(back)
    {
    }
    ~IdleOnExit()
    {
        QApplication::restoreOverrideCursor();
        m_tree.setEnabled(true);
        m_scrollBox.setEnabled(true);
        m_scrollBox.repaint();
        m_toolBar.setEnabled(true);
        m_back.setDown(false);
    }
    IdleOnExit(const IdleOnExit &) = delete;
    IdleOnExit &operator=(const IdleOnExit &) = delete;

private:
    QWidget &m_tree;
    QWidget &m_scrollBox;
    QWidget &m_toolBar;
    QToolButton &m_back;
};

} // namespace

void TfrmDirweight::actFindSizesExecute()
{
    LastFunctionName = "actFindSizesExecute";
    const std::string filter = GetActiveFilterString();
    const QString name = GetActiveFilterName();
    RefreshForFolder(FWorkingPath, true, filter, name);
}

void TfrmDirweight::RefreshForFolder(const std::string &Path, bool UseCache, const std::string &Filter,
                                     const QString &FilterName)
{
    LastFunctionName = "RefreshForFolder";
    if (m_closed)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShellTreeView1->setEnabled(false);
    ScrollBox1->setEnabled(false);
    ToolBar1->setEnabled(false);
    const IdleOnExit idle(*ShellTreeView1, *ScrollBox1, *ToolBar1, *tbtnBack);
    if (!platform::isExistingFolder(Path.c_str()))
        return;
    try {
        ShellTreeView1->navigateTo(Path);
        ShellTreeView1->expandSelected();
    } catch (...) {
        // Showing the folder in the tree is a courtesy; the scan goes on without it.
    }

    const ScanResult result = scanFolder(Path, UseCache, Filter, FilterName);
    m_shownFolder = Path;
    m_shownTotal = result.total;
    showScanResult(result);
}

ScanResult TfrmDirweight::scanFolder(const std::string &path, bool useCache, const std::string &filter,
                                     const QString &filterName)
{
    ScanStatus status(*BarGraph1, *panStatus, *lblCurrentFolder, *ProgressBar1);
    ScanResult result = runScan(m_engine, path, useCache, filter, filterName, status);
    sortBarsDescending(result.bars);
    return result;
}

void TfrmDirweight::showScanResult(const ScanResult &result)
{
    BarGraph1->Title = result.title;
    BarGraph1->ClearBars();
    for (const ScanBar &bar : result.bars) {
        // A close request while many bars are made ends the showing: the window is going.
        platform::pumpEvents();
        if (m_engine.FCancelScan)
            break;
        BarGraph1->AddBar(bar.label, 100 - BarGraph1->labelWidth(bar.sizeColumn), bar.value,
                          QByteArray::fromStdString(bar.stringData), QString(), nullptr);
    }
}

void TfrmDirweight::sbtnCancelClick()
{
    LastFunctionName = "sbtnCancelClick";
    m_engine.FCancelScan = true;
}

void TfrmDirweight::tmrParamExecuteTimer()
{
    LastFunctionName = "tmrParamExecuteTimer";
    tmrParamExecute->stop();
    actFindSizesExecute();
}
