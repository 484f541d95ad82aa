#include "app/FolderTree.h"
#include "app/Main.h"
#include "app/ScanStatus.h"
#include "controls/BarGraph.h"
#include "engine/Scan.h"
#include "platform/DirReader.h"
#include "platform/EventPump.h"
#include "platform/LastFunctionName.h"

#include <QApplication>
#include <QHash>
#include <QScopeGuard>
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

    // The status panel, and with it Cancel, stays up while the bars are made: for a folder of
    // many subfolders that takes a moment of its own.
    ScanStatus status(*BarGraph1, *panStatus, *lblCurrentFolder, *ProgressBar1);
    ScanResult result = runScan(m_engine, Path, UseCache, Filter, FilterName, status);
    status.measuringEnds();
    sortBarsDescending(result.bars);
    showScanResult(result);
}

void TfrmDirweight::showScanResult(const ScanResult &result)
{
    BarGraph1->Title = result.title;
    BarGraph1->ClearBars();
    {
        // The graph shows the bars once all are made: painted in between, it would lay out the
        // bars made so far at every pump.
        BarGraph1->setUpdatesEnabled(false);
        const auto showAgain = qScopeGuard([this] { BarGraph1->setUpdatesEnabled(true); });
        // Most bars share a size text (every empty folder's is the same), and measuring a text
        // costs more than making its bar.
        QHash<QString, int> offsets;
        for (const ScanBar &bar : result.bars) {
            platform::pumpEvents();
            if (m_engine.FCancelScan) {
                // Cancel ends as during the walk: no bars. A close only stops: the window is going.
                if (!m_closed) {
                    BarGraph1->ClearBars();
                    BarGraph1->Title << QStringLiteral("Cancelled");
                }
                break;
            }
            auto offset = offsets.constFind(bar.sizeColumn);
            if (offset == offsets.cend())
                offset = offsets.insert(bar.sizeColumn, 100 - BarGraph1->labelWidth(bar.sizeColumn));
            BarGraph1->AddBar(bar.label, *offset, bar.value, QByteArray::fromStdString(bar.stringData), QString(),
                              nullptr);
        }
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
