/*
 * Lets the window show a scan read from an export file instead of the disk. createScanTree puts a
 * second tree under the folder tree in a new vertical splitter and adds "Open Scan..." to the
 * measure menu. openScan reads the file, fills the scan model and measures its root. While
 * m_scanShown is set, controls that need the disk are turned off with offDisk. Whenever the source
 * switches between disk and scan, history is forgotten; leaveScan turns the controls back on. The
 * scan tree's activation and context menu act on its current folder and do nothing while
 * measuring.
 */
#include "app/FolderTree.h"
#include "app/Main.h"
#include "app/MeasureButton.h"
#include "app/MenuItems.h"
#include "app/ScanFolderModel.h"
#include "engine/stored/ExportReader.h"
#include "platform/LastFunctionName.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>

namespace {

// Turns off an action or a button that needs the folder on the disk, saying why.
template <typename Control>
void offDisk(Control *control)
{
    control->setEnabled(false);
    control->setToolTip(QStringLiteral("This scan was read from a file: its folders are not on this computer's disk"));
}

} // namespace

void TfrmDirweight::createScanTree()
{
    m_scanFolders = new ScanFolderModel(this);
    tvScan = new QTreeView(this);
    tvScan->setModel(m_scanFolders);
    tvScan->setHeaderHidden(true);
    tvScan->setFont(ShellTreeView1->font());
    tvScan->setContextMenuPolicy(Qt::CustomContextMenu);
    tvScan->hide();
    // The scan's folders show below the disk's once a scan is open.
    // The folder tree keeps its place in the tab order and its share of a narrowing window.
    QWidget *before = ShellTreeView1->previousInFocusChain();
    // Walks back past widgets that take no focus, stopping at the window, to find the focusable
    // widget before the tree.
    while (before != this && before->focusPolicy() == Qt::NoFocus)
        before = before->previousInFocusChain();
    auto *left = new QSplitter(Qt::Vertical, this);
    left->setChildrenCollapsible(false);
    left->setSizePolicy(ShellTreeView1->sizePolicy());
    Splitter1->replaceWidget(0, left);
    left->addWidget(ShellTreeView1);
    left->addWidget(tvScan);
    ShellTreeView1->show();
    // The tree keeps the place after that widget, and the scan tree comes straight after the tree.
    setTabOrder(before, ShellTreeView1);
    setTabOrder(ShellTreeView1, tvScan);
    connect(tvScan, &QAbstractItemView::activated, this, [this] { run([this] { ScanTreeActivated(); }); });
    connect(tvScan, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = tvScan->indexAt(pos);
        if (!index.isValid())
            return;
        // The right-clicked row becomes current, because ScanTreeContextMenu reads the current
        // index.
        tvScan->setCurrentIndex(index);
        run([this, pos] { ScanTreeContextMenu(tvScan->viewport()->mapToGlobal(pos)); });
    });
    tbtnMeasure->pmnuMeasure->addSeparator();
    connect(tbtnMeasure->pmnuMeasure->addAction(QStringLiteral("Open Scan...")), &QAction::triggered, this,
            [this] { run([this] { actOpenScanExecute(); }); });
    // Lets the disabled disk-only items show their reason when hovered.
    pmnuContext->setToolTipsVisible(true);
}

void TfrmDirweight::actOpenScanExecute()
{
    LastFunctionName = "actOpenScanExecute";
    if (measuring())
        return;
    // Every file shows at first: ncdu -o names its export with no extension of its own.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Open Scan"), QString(),
                                                      QStringLiteral("All files (*);;Scan exports (*.json)"));
    // An empty name means the dialog was cancelled; the chosen name is converted to the local
    // file-name encoding.
    if (!file.isEmpty())
        openScan(QFile::encodeName(file).toStdString());
}

void TfrmDirweight::openScan(const std::string &file)
{
    LastFunctionName = "openScan";
    // After the window has begun closing (m_closed), no scan is opened.
    if (measuring() || m_closed)
        return;
    std::shared_ptr<const StoredTree> scan;
    try {
        setCursor(Qt::WaitCursor);
        // The guard restores the cursor whether readExport returns or throws.
        const auto restore = qScopeGuard([this] { unsetCursor(); });
        scan = readExport(file);
    } catch (const ImportError &bad) {
        QMessageBox::warning(this, QStringLiteral("Open Scan"),
                             QStringLiteral("This file cannot be read as a scan:\n\n%1")
                                 .arg(QFile::decodeName(QByteArray(bad.what()))));
        return;
    }
    // m_scan is replaced only after a successful read, so a failed read leaves the earlier scan in
    // place.
    m_scan = std::move(scan);
    m_scanFolders->setScan(m_scan);
    tvScan->show();
    tvScan->setCurrentIndex(m_scanFolders->index(0, 0));
    tvScan->expand(m_scanFolders->index(0, 0));
    // Back goes back within one source of folders; the disk's history does not lead into a scan.
    forgetHistory();
    // The flag, the disabled Explore button and the scan's root path are all set before the
    // measuring starts.
    m_scanShown = true;
    offDisk(tbtnExplore);
    FWorkingPath = m_scan->rootPath();
    actFindSizesExecute();
}

void TfrmDirweight::leaveScan()
{
    // Does nothing while the disk is shown, so the disk's history survives.
    if (!m_scanShown)
        return;
    m_scanShown = false;
    // A path of the scan is nowhere to go back to on disk.
    forgetHistory();
    // Cleared because a scan's path may not exist on this disk.
    FWorkingPath.clear();
    tbtnExplore->setEnabled(true);
    tbtnExplore->setToolTip(QStringLiteral("Open this folder in the file manager"));
}

void TfrmDirweight::offWhileScanShown(QAction *action)
{
    if (m_scanShown)
        offDisk(action);
}

void TfrmDirweight::ScanTreeActivated()
{
    LastFunctionName = "ScanTreeActivated";
    const std::string path = m_scanFolders->pathOf(tvScan->currentIndex());
    if (path.empty() || measuring())
        return;
    // Within a scan the current folder goes into history; coming from the disk, the disk's history
    // is dropped instead.
    if (m_scanShown)
        actAddWorkingPathToHistoryExecute();
    else
        forgetHistory();
    m_scanShown = true;
    offDisk(tbtnExplore);
    FWorkingPath = path;
    actFindSizesExecute();
}

void TfrmDirweight::ScanTreeContextMenu(const QPoint &globalPos)
{
    LastFunctionName = "ScanTreeContextMenu";
    const std::string folder = m_scanFolders->pathOf(tvScan->currentIndex());
    if (folder.empty() || measuring())
        return;
    // Items from the last menu shown are removed first.
    clearMenuItems(*pmnuContext);
    // The scan's folder is measured from the scan, whatever the graph shows now.
    const auto fromScan = [this](std::function<void()> command) {
        // Switches the graph to the scan first when the disk is on show, then runs the command on
        // the same folder.
        return [this, command] {
            if (!m_scanShown)
                ScanTreeActivated();
            command();
        };
    };
    addContextItem(QStringLiteral("Measure"), [this] { ScanTreeActivated(); });
    addUpItem();
    addContextItem(QStringLiteral("Largest Files..."), fromScan([this, folder] { actLargestFilesExecute(folder); }));
    addContextItem(QStringLiteral("File Types..."), fromScan([this, folder] { actFileTypesExecute(folder); }));
    addContextItem(QStringLiteral("Show Files..."), fromScan([this, folder] { actShowFilesExecute(folder); }));
    // Disk-only items are still listed, disabled with an empty action, so their tooltip can say
    // why.
    offDisk(addContextItem(QStringLiteral("Open in File Manager"), [] {}));
    addContextItem(QStringLiteral("Copy Path"), [folder] { copyPath(folder); });
    offDisk(addContextItem(QStringLiteral("Move to Trash..."), [] {}));
    offDisk(withDeleteKeys(addContextItem(QStringLiteral("Delete Permanently..."), [] {})));
    pmnuContext->addSeparator();
    addContextItem(QStringLiteral("Open Scan..."), [this] { actOpenScanExecute(); });
    pmnuContext->popup(globalPos);
}
