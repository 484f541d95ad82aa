/*
 * Shows the list of file systems as bars in the graph, and a disk-space line for the folder on
 * show. createDevicesView puts the hidden disk-space label into the window's column and binds
 * Alt+Home to actDevicesExecute. That method leaves any open scan, adds the previous working path
 * to history and sets the working path to DevicesPlace before showDevices fills the graph.
 * showDiskSpace works on its own: it asks for the file system holding m_shownFolder and hides the
 * label when there is no folder, a scan is shown or no row comes back.
 */
#include "app/DeviceBars.h"
#include "app/Main.h"
#include "controls/BarGraph.h"
#include "platform/LastFunctionName.h"

#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The status line asks once a folder is measured, so its file system has just answered the walk.
constexpr std::chrono::milliseconds StatusAnswerLimit{1000};

} // namespace

void TfrmDirweight::createDevicesView()
{
    lblDiskSpace = new ElidedLabel(Qt::ElideMiddle, this);
    lblDiskSpace->setContentsMargins(8, 2, 4, 2);
    lblDiskSpace->hide();
    auto *rows = static_cast<QVBoxLayout *>(layout());
    // Inserted at lblStatusNote's index, so the label sits just above that note; lblStatusNote
    // must already be in the layout.
    rows->insertWidget(rows->indexOf(lblStatusNote), lblDiskSpace);
    // As a browser's Alt+Home goes to its start page.
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Home), this), &QShortcut::activated, this, [this] {
        // The shortcut does nothing while a folder is being measured.
        if (!measuring())
            run([this] { actDevicesExecute(); });
    });
}

void TfrmDirweight::actDevicesExecute()
{
    LastFunctionName = "actDevicesExecute";
    leaveScan();
    // Pressing it again while the devices are on show does not push DevicesPlace onto the history
    // a second time.
    if (FWorkingPath != DevicesPlace)
        actAddWorkingPathToHistoryExecute();
    FWorkingPath = DevicesPlace;
    showDevices();
}

void TfrmDirweight::showDevices()
{
    LastFunctionName = "showDevices";
    if (measuring())
        return;
    const std::vector<DeviceRow> rows = deviceOverview();
    // No folder is on show now, so showDiskSpace will hide its line until a folder is measured
    // again.
    m_shownFolder.clear();
    m_shownTotal = 0;
    m_barIds.clear();
    lblDiskSpace->hide();
    ScrollBox1->verticalScrollBar()->setValue(0);

    BarGraph1->Title = devicesTitle();
    BarGraph1->ClearBars();
    // Each bar is the used share of its own file system, not of the fullest one's.
    BarGraph1->FullScale = 1.0;
    std::vector<DeviceBar> bars;
    QHash<QString, int> widths;
    // Starts at 100, so the size column is at least 100 pixels wide however short the labels are.
    int column = 100;
    for (const DeviceRow &row : rows) {
        bars.push_back(deviceBar(row));
        const int width = BarGraph1->labelWidth(bars.back().sizeColumn);
        widths.insert(bars.back().sizeColumn, width);
        column = std::max(column, width);
    }
    for (const DeviceBar &bar : bars)
        BarGraph1->AddBar(bar.label, column - widths.value(bar.sizeColumn), bar.value, bar.data, bar.hint, nullptr);
    BarGraph1->CalculateLayout();
    BarGraph1->update();
}

void TfrmDirweight::showDiskSpace()
{
    if (m_shownFolder.empty() || m_scanShown) {
        lblDiskSpace->hide();
        return;
    }
    const std::vector<DeviceRow> rows = devicesHolding({m_shownFolder}, StatusAnswerLimit);
    if (rows.empty()) {
        lblDiskSpace->hide();
        return;
    }
    lblDiskSpace->setText(diskSpaceLine(rows.front()));
    lblDiskSpace->show();
}
