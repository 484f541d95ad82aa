#include "app/FolderTree.h"
#include "app/Main.h"
#include "app/ScanMarks.h"
#include "app/ScanStatus.h"
#include "controls/BarGraph.h"
#include "engine/Scan.h"
#include "platform/EventPump.h"
#include "platform/LastFunctionName.h"

#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Puts the window back into its idle state however a scan ends, the focus where it was.
class IdleOnExit {
public:
    explicit IdleOnExit(TfrmDirweight &window)
        : m_window(window), m_focus(window.focusWidget())
    {
    }
    ~IdleOnExit()
    {
        m_window.unsetCursor();
        m_window.ShellTreeView1->setEnabled(true);
        m_window.ScrollBox1->setEnabled(true);
        m_window.ScrollBox1->repaint();
        m_window.ToolBar1->setEnabled(true);
        m_window.tbtnBack->setDown(false);
        if (m_focus && m_focus->isEnabled() && m_focus->isVisible())
            m_focus->setFocus(Qt::OtherFocusReason);
    }
    IdleOnExit(const IdleOnExit &) = delete;
    IdleOnExit &operator=(const IdleOnExit &) = delete;

private:
    TfrmDirweight &m_window;
    // Disabling the controls moves the focus on; it goes back once they are enabled.
    QPointer<QWidget> m_focus;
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
    whileMeasuring([&](ScanStatus &status) {
        const MeasureRequest request(Path, {FilterName, Filter}, m_engine.measureOptions());
        if (!request.exists())
            return;
        try {
            ShellTreeView1->navigateTo(Path);
            ShellTreeView1->expandSelected();
        } catch (...) {
            // Showing the folder in the tree is a courtesy; the scan goes on without it.
        }
        ScanResult result = runScan(m_engine, request, UseCache, status);
        status.measuringEnds();
        sortBarsDescending(result.bars);
        m_shownFolder = request.folder();
        m_shownTotal = result.total;
        // The status panel, and with it Cancel, stays up while the bars are made: for a folder
        // of many subfolders that takes a moment of its own.
        showScanResult(result);
    });
}

bool TfrmDirweight::whileMeasuring(const std::function<void(ScanStatus &)> &measure)
{
    // A walk asked for from inside a running one's event pump (the start-up timer, say) is
    // dropped: the running one holds the engine until it ends.
    if (m_closed || measuring())
        return false;
    m_measuring = true;
    const auto idleAgain = qScopeGuard([this] { m_measuring = false; });
    const IdleOnExit idle(*this);
    // The window's cursor, not the application's: Cancel keeps the arrow.
    setCursor(Qt::WaitCursor);
    ShellTreeView1->setEnabled(false);
    ScrollBox1->setEnabled(false);
    ToolBar1->setEnabled(false);
    ScanStatus status(m_engine, *BarGraph1, *panStatus, *lblCurrentFolder, *ProgressBar1);
    measure(status);
    return true;
}

void TfrmDirweight::showScanResult(const ScanResult &result)
{
    BarGraph1->Title = markedTitle(result);
    BarGraph1->ClearBars();
    {
        // The graph shows the bars once all are made: painted in between, it would lay out the
        // bars made so far at every pump.
        BarGraph1->setUpdatesEnabled(false);
        const auto showAgain = qScopeGuard([this] { BarGraph1->setUpdatesEnabled(true); });
        // Most bars share a size text (every empty folder's is the same), and measuring a text
        // costs more than making its bar.
        QHash<QString, int> widths;
        // The size texts end in a right-aligned column 100 pixels in, or further when one is
        // wider: a size is never cut at the bar's left edge.
        int column = 100;
        for (const ScanBar &bar : result.bars) {
            auto width = widths.constFind(bar.sizeColumn);
            if (width == widths.cend())
                width = widths.insert(bar.sizeColumn, BarGraph1->labelWidth(bar.sizeColumn));
            column = std::max(column, *width);
        }
        for (const ScanBar &bar : result.bars) {
            platform::pumpEvents();
            if (m_engine.cancelRequested()) {
                // Cancel ends as during the walk: no bars. A close only stops: the window is going.
                if (!m_closed) {
                    BarGraph1->ClearBars();
                    BarGraph1->Title << QStringLiteral("Cancelled");
                }
                break;
            }
            BarGraph1->AddBar(markedBarLabel(bar), column - widths.value(bar.sizeColumn), bar.value,
                              QByteArray::fromStdString(bar.stringData), unreadableHint(bar), nullptr);
        }
    }
}

MeasureRequest TfrmDirweight::requestFor(const std::string &folder)
{
    return MeasureRequest(folder, {GetActiveFilterName(), GetActiveFilterString()}, m_engine.measureOptions());
}

void TfrmDirweight::sbtnCancelClick()
{
    LastFunctionName = "sbtnCancelClick";
    m_engine.requestCancel();
}

void TfrmDirweight::tmrParamExecuteTimer()
{
    LastFunctionName = "tmrParamExecuteTimer";
    tmrParamExecute->stop();
    actFindSizesExecute();
}
