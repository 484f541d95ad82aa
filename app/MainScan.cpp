#include "app/DeviceBars.h"
#include "app/FolderTree.h"
#include "app/Main.h"
#include "app/ScanMarks.h"
#include "app/ScanStatus.h"
#include "controls/BarGraph.h"
#include "engine/results/Scan.h"
#include "platform/DirReader.h"
#include "platform/EventPump.h"
#include "platform/LastFunctionName.h"

#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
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
    if (FWorkingPath == DevicesPlace)
        return showDevices();
    const std::string filter = GetActiveFilterString();
    const QString name = GetActiveFilterName();
    RefreshForFolder(FWorkingPath, true, filter, name);
}

void TfrmDirweight::RefreshForFolder(const std::string &Path, bool UseCache, const std::string &Filter,
                                     const QString &FilterName)
{
    LastFunctionName = "RefreshForFolder";
    whileMeasuring([&](ScanStatus &status) {
        const MeasureRequest request(Path, {FilterName, Filter, {}}, m_engine.measureOptions(),
                                     m_scanShown ? m_scan : nullptr);
        if (!request.exists()) {
            if (!m_shownFolder.empty() && request.folder() == m_shownFolder && !m_scanShown)
                showFolderGone();
            return;
        }
        // Another folder shows from its top, where its path, total and largest bar are; the
        // folder on show measured again keeps the place the user scrolled to.
        QScrollBar *scroll = ScrollBox1->verticalScrollBar();
        const bool again = request.folder() == m_shownFolder;
        const int place = again ? scroll->value() : 0;
        scroll->setValue(place);
        try {
            if (!m_scanShown) {
                ShellTreeView1->navigateTo(Path);
                ShellTreeView1->expandSelected();
            }
        } catch (...) {
            // Showing the folder in the tree is a courtesy; the scan goes on without it.
        }
        ScanResult result = runScan(m_engine, request, UseCache, status);
        status.measuringEnds();
        sortBarsDescending(result.bars);
        m_shownFolder = request.folder();
        m_shownTotal = result.total;
        tbtnRefresh->setEnabled(true);
        tbtnMap->setEnabled(true);
        tbtnExplore->setEnabled(!m_scanShown);
        // The status panel, and with it Cancel, stays up while the bars are made: for a folder
        // of many subfolders that takes a moment of its own.
        showScanResult(result);
        noteWhatACancelLeft(result);
        showDiskSpace();
        keepForFolderMap(result, request.sizeKey());
        if (again) {
            // The bars just made are laid out now, so that the box can scroll back to the place.
            BarGraph1->CalculateLayout();
            scroll->setValue(place);
        }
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
    // Disabled with the focus in it, a control would hand the focus on along the tab chain, and
    // the graph, given it that way, would scroll to its first bar; it comes back at the end.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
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
    BarGraph1->FullScale = 0.0;
    m_barIds.clear();
    for (const ScanBar &bar : result.bars)
        m_barIds.emplace(bar.stringData, bar.ids);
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
                              QByteArray::fromStdString(bar.stringData), barHint(bar), nullptr);
        }
    }
}

void TfrmDirweight::noteWhatACancelLeft(const ScanResult &result)
{
    if (!m_engine.cancelRequested()) {
        lblScanNote->hide();
        return;
    }
    std::size_t all = 0;
    std::size_t finished = 0;
    if (result.cancelled) {
        for (const SubfolderSoFar &folder : result.soFar) {
            ++all;
            finished += folder.finished ? 1 : 0;
        }
    } else {
        // A cancel while the bars were made came after every subfolder was measured.
        for (const ScanBar &bar : result.bars)
            all += looseFilesFolder(bar.stringData) ? 0 : 1;
        finished = all;
    }
    lblScanNote->setText(QStringLiteral("Cancelled: %1 of %2 %3 finished")
                             .arg(finished)
                             .arg(all)
                             .arg(all == 1 ? QStringLiteral("folder") : QStringLiteral("folders")));
    lblScanNote->show();
}

void TfrmDirweight::showFolderGone()
{
    // The graph keeps the last result; the title says it is of a folder that is gone.
    const QString gone = QStringLiteral("This folder is no longer on disk");
    if (!BarGraph1->Title.contains(gone)) {
        BarGraph1->Title << gone;
        BarGraph1->CalculateLayout();
        BarGraph1->update();
    }
    std::string nearest = m_shownFolder;
    while (!platform::isExistingFolder(nearest.c_str())) {
        const std::size_t cut = nearest.find_last_of('/', nearest.size() > 1 ? nearest.size() - 2 : 0);
        if (cut == std::string::npos)
            return;
        nearest.resize(cut == 0 ? 1 : cut);
    }
    try {
        ShellTreeView1->navigateTo(nearest);
    } catch (...) {
        // As for any scan: the tree follows where it can.
    }
}

MeasureRequest TfrmDirweight::requestFor(const std::string &folder)
{
    return MeasureRequest(folder, {GetActiveFilterName(), GetActiveFilterString(), {}}, m_engine.measureOptions(),
                          m_scanShown ? m_scan : nullptr);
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
