#include "app/FilterMenuList.h"
#include "app/FolderModel.h"
#include "app/FolderTree.h"
#include "app/Main.h"
#include "app/MenuKeys.h"
#include "app/ScaledPicture.h"
#include "app/WindowPlacement.h"
#include "controls/BarGraph.h"
#include "controls/FolderMap.h"
#include "dialogs/Version.h"
#include "platform/DirReader.h"
#include "platform/LastFunctionName.h"
#include "platform/Paths.h"
#include "platform/TerminationSignals.h"

#include <QActionEvent>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSocketNotifier>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <cstdio>
#include <exception>

TfrmDirweight::TfrmDirweight(const std::vector<std::string> &arguments, QWidget *parent)
    : QWidget(parent)
{
    createComponents();
    createScanTree();
    restoreWindowPlacement(*this, *Splitter1);
    const MapPlacement map = restoreMapPlacement();
    m_mapSplit = map.split;
    tbtnMap->setChecked(map.shown);
    showFolderMap(map.shown);
    connectHandlers();
    createDevicesView();
    FormCreate(arguments);
    // With no folder to measure, the window starts from the disks.
    if (FWorkingPath.empty())
        run([this] { showDevices(); });
    // The first thing to do is to choose a folder; after a scan the focus comes back here.
    ShellTreeView1->setFocus();
}

void TfrmDirweight::FormCreate(const std::vector<std::string> &arguments)
{
    LastFunctionName = "FormCreate";
    setWindowTitle(QStringLiteral("Dirweight (v" DIRWEIGHT_VERSION ")"));
    try {
        m_filterFile.path = filterFilePath();
        m_filterFile = readFilterFile(m_filterFile.path);
        FFilters = m_filterFile.entries;
    } catch (...) {
        // Reported once the window is up, as the failure of FormCreate that it is; start-up goes
        // on without filters.
        QTimer::singleShot(0, this, [this, failure = std::current_exception()] {
            LastFunctionName = "FormCreate";
            ApplicationEvents1Exception(failure);
        });
    }
    FActiveFilter = 0;
    RefreshFilterList();
    tbtnBack->setEnabled(false);
    std::string first;
    try {
        if (!arguments.empty() && !arguments.front().empty())
            first = platform::makeAbsolute(arguments.front());
    } catch (const std::exception &e) {
        // A relative folder in a removed current folder names nothing; the window opens idle.
        std::fprintf(stderr, "dirweight: %s\n", e.what());
    }
    if (!first.empty() && platform::isExistingFolder(first.c_str())) {
        FWorkingPath = first;
        ShellTreeView1->expandSelected();
        tmrParamExecute->start();
    } else if (!arguments.empty()) {
        // The window opens all the same; a mistyped name should not look like an empty folder.
        std::fprintf(stderr, "dirweight: %s: no such folder\n", arguments.front().c_str());
        std::fflush(stderr);
    }
}

TfrmDirweight::~TfrmDirweight()
{
    m_engine.ClearFolderCache();
}

void TfrmDirweight::connectHandlers()
{
    connect(ShellTreeView1, &QAbstractItemView::doubleClicked, this, [this] { run([this] { ShellTreeView1DblClick(); }); });
    connect(ShellTreeView1, &FolderTree::folderChosen, this, [this] { run([this] { ShellTreeView1DblClick(); }); });
    connect(ShellTreeView1, &FolderTree::folderMenuRequested, this,
            [this](const QPoint &globalPos) { run([this, globalPos] { ShellTreeView1ContextMenu(globalPos); }); });
    connect(ShellTreeView1->folderModel(), &FolderModel::followingStopped, this, [this] {
        lblStatusNote->setText(QStringLiteral("The folder tree can no longer follow changes on disk: the system "
                                              "refused to watch more folders."));
        lblStatusNote->show();
    });
    connect(sbtnCancel, &QPushButton::clicked, this, [this] { run([this] { sbtnCancelClick(); }); });
    connect(tmrParamExecute, &QTimer::timeout, this, [this] { run([this] { tmrParamExecuteTimer(); }); });
    connect(tbtnBack, &QToolButton::clicked, this, [this] { run([this] { tbtnBackClick(); }); });
    connect(pmnuHistory, &QMenu::aboutToShow, this, [this] { run([this] { pmnuHistoryPopup(); }); });
    connect(tbtnExplore, &QToolButton::clicked, this, [this] { run([this] { tbtnExploreClick(); }); });
    connect(tbtnRefresh, &QToolButton::clicked, this, [this] { run([this] { tbtnRefreshClick(); }); });
    connect(tbtnFileFilter, &QToolButton::clicked, this, [this] { run([this] { tbtnFileFilterClick(); }); });
    lstFilters->onChoose = [this](int position) {
        pmnuFilters->hide();
        run([this, position] { FilterClick(position); });
    };
    connect(pmnuFilters, &QMenu::aboutToShow, this, [this] {
        // The list's size follows the filters; the menu measures its items again only when told
        // one of them changed.
        QActionEvent changed(QEvent::ActionChanged, pmnuFilters->actions().front());
        QCoreApplication::sendEvent(pmnuFilters, &changed);
    });
    BarGraph1->OnBarMouseDown = [this](TBar *sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        run([this, sender] { BarGraph1BarMouseDown(sender); });
    };
    BarGraph1->OnBarMouseMove = [this](TBar *, Qt::KeyboardModifiers, int, int) { run([this] { markBarInFolderMap(); }); };
    connect(tbtnMap, &QToolButton::toggled, this, [this] { run([this] { tbtnMapClick(); }); });
    connect(new QShortcut(QKeySequence(Qt::Key_F9), this), &QShortcut::activated, tbtnMap, &QToolButton::toggle);
    connect(FolderMap1, &FolderMap::tileHovered, this,
            [this](int node, bool files) { run([this, node, files] { FolderMap1Hover(node, files); }); });
    connect(FolderMap1, &FolderMap::tileClicked, this, [this](int node) { run([this, node] { FolderMap1Click(node); }); });
    connect(FolderMap1, &FolderMap::tileMenuRequested, this, [this](int node, const QPoint &globalPos) {
        run([this, node, globalPos] { FolderMap1ContextMenu(node, globalPos); });
    });
    BarGraph1->OnContextMenu = [this](TBar *bar, const QPoint &globalPos) {
        run([this, bar, globalPos] { BarGraph1ContextMenu(bar, globalPos); });
    };
    BarGraph1->OnResize = [] {};

    // As in file managers; nothing acts while a scan runs.
    auto whenIdle = [this](auto command) {
        return [this, command] {
            if (!measuring())
                run([this, command] { (this->*command)(); });
        };
    };
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this), &QShortcut::activated, this,
            whenIdle(&TfrmDirweight::tbtnBackClick));
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), this), &QShortcut::activated, this,
            whenIdle(&TfrmDirweight::actForwardExecute));
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this), &QShortcut::activated, this,
            whenIdle(&TfrmDirweight::actUpExecute));
    // As the button: nothing while it is off, during a walk or with no folder on show.
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, tbtnRefresh, &QToolButton::click);
    connect(new QShortcut(QKeySequence(Qt::Key_Backspace), this), &QShortcut::activated, this,
            whenIdle(&TfrmDirweight::tbtnBackClick));
    connect(new QShortcut(deleteKeys(), this), &QShortcut::activated, this, whenIdle(&TfrmDirweight::deleteKeysPressed));
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        if (panStatus->isVisible())
            run([this] { sbtnCancelClick(); });
    });
    for (QToolButton *button : {tbtnFileFilter, tbtnBack})
        openMenuFromKeys(*button);
    qApp->installEventFilter(this);
}

bool TfrmDirweight::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        return showLastingHint(watched, static_cast<QHelpEvent *>(event));
    if (watched == BarGraph1) {
        // The bar to outline in the map changes as the mouse leaves and the focus moves; the
        // graph has seen the event once it is handled.
        const QEvent::Type type = event->type();
        if (type == QEvent::Leave || type == QEvent::FocusIn || type == QEvent::FocusOut || type == QEvent::KeyRelease)
            QMetaObject::invokeMethod(this, [this] { run([this] { markBarInFolderMap(); }); }, Qt::QueuedConnection);
    }
    if (event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    if (watched == Image1) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            run([this] { Image1Click(); });
        return true;
    }
    // The mouse's back and forward buttons work wherever they are pressed in this window, a bar
    // included.
    auto *widget = qobject_cast<QWidget *>(watched);
    const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
    if ((button == Qt::BackButton || button == Qt::ForwardButton) && widget && widget->window() == this) {
        if (!measuring())
            run([this, button] { button == Qt::BackButton ? tbtnBackClick() : actForwardExecute(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TfrmDirweight::showLastingHint(QObject *watched, QHelpEvent *event)
{
    // Qt hides a hint after some seconds; ours stay while the mouse rests on their control.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this || widget->toolTip().isEmpty())
        return false;
    QToolTip::showText(event->globalPos(), widget->toolTip(), widget, {}, 2147483647);
    return true;
}

void TfrmDirweight::closeEvent(QCloseEvent *event)
{
    if (!filtersLetClose()) {
        event->ignore();
        return;
    }
    saveWindowPlacement(*this, *Splitter1);
    const bool mapShown = tbtnMap->isChecked();
    saveMapPlacement({mapShown, mapShown ? Splitter2->saveState() : m_mapSplit});
    stopForClose();
    event->accept();
}

void TfrmDirweight::stopForClose()
{
    // A scan in progress stops, so the program ends promptly.
    m_engine.requestCancel();
    m_closed = true;
}

bool TfrmDirweight::filtersLetClose()
{
    try {
        FormClose();
        return true;
    } catch (...) {
        if (!m_filterSaveFailed) {
            // The window stays open, so the user can make room or copy the list, and close again.
            m_filterSaveFailed = true;
            ApplicationEvents1Exception(std::current_exception());
            return false;
        }
        // Failed twice: the user can always quit, and the list can still be recovered from here.
        writeFiltersToStderr();
        return true;
    }
}

void TfrmDirweight::writeFiltersToStderr() const
{
    const QByteArray text = filterText(FFilters);
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    std::fflush(stderr);
}

void TfrmDirweight::endOnTerminationSignals()
{
    auto *watcher = new QSocketNotifier(platform::catchTerminationSignals(), QSocketNotifier::Read, this);
    connect(watcher, &QSocketNotifier::activated, this, [this] {
        if (const int signal = platform::takeTerminationSignal())
            closeOnSignal(signal);
    });
}

void TfrmDirweight::closeOnSignal(int signal)
{
    if (m_endingSignal != 0)
        return;
    m_endingSignal = signal;
    try {
        FormClose();
    } catch (const std::exception &e) {
        // No one may be there to answer a dialog: the reason and the list go to stderr.
        std::fprintf(stderr, "dirweight: %s\n", e.what());
        writeFiltersToStderr();
    } catch (...) {
        writeFiltersToStderr();
    }
    stopForClose();
    // Also ends a dialog's loop, so a modal dialog open at the time holds nothing up.
    QCoreApplication::exit(128 + signal);
}

void TfrmDirweight::endAsSignalled() const
{
    if (m_endingSignal != 0)
        platform::endBySignal(m_endingSignal);
}

void TfrmDirweight::FormClose()
{
    LastFunctionName = "FormClose";
    saveFilterFile(m_filterFile, FFilters);
}
