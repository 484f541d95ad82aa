#pragma once

#include "app/ElidedLabel.h"
#include "app/FolderMapTree.h"
#include "controls/ImageList.h"
#include "dialogs/PathActions.h"
#include "engine/filters/FilterFile.h"
#include "engine/filters/FilterList.h"
#include "engine/measure/SizeEngine.h"
#include "engine/results/Scan.h"

#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class FilterMenuList;
class FolderMap;
class FilterMenuModel;
class FolderTree;
class MeasureButton;
class QFrame;
class QHelpEvent;
class QAction;
class QMenu;
class QPoint;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class ScanStatus;
class QToolBar;
class QToolButton;
class QTreeView;
class ScaledPicture;
class ScanFolderModel;
class StoredTree;
class TBar;
class TBarGraph;

// The main window: the folder tree, the tool bar and the graph, and all of the program's state.
// Its code is split by concern: layout (MainLayout.cpp), life cycle and filter file
// (MainLifecycle.cpp), the scan driver (MainScan.cpp), history and folder tree handlers
// (MainNavigation.cpp), the graph's and the tree's context menus and what they do (MainContextMenu.cpp), the filter menu and active filter lookups (MainFilters.cpp) and error
// reporting (MainErrors.cpp) and the folder map (MainMap.cpp). App-wide set-up lives in main.cpp.
class TfrmDirweight : public QWidget {
    Q_OBJECT
public:
    // arguments: the command line without the program's name, as bytes.
    explicit TfrmDirweight(const std::vector<std::string> &arguments, QWidget *parent = nullptr);
    ~TfrmDirweight() override;

    // State.
    std::vector<std::string> FHistory; // earlier working paths, oldest first
    std::string FWorkingPath;
    SizeEngine m_engine; // holds the size cache and the cancel request
    int FActiveFilter = 0; // 0: all files; k: filter entry k - 1
    FilterEntries FFilters;

    // Commands; each records its name in LastFunctionName on entry. They may throw: the
    // connections that run them hand any failure to ApplicationEvents1Exception.
    void actFindSizesExecute();
    void actAddWorkingPathToHistoryExecute();
    void actExploreExecute();
    void RefreshForFolder(const std::string &Path, bool UseCache, const std::string &Filter, const QString &FilterName);
    std::string GetActiveFilterString();
    QString GetActiveFilterName();
    void ShellTreeView1DblClick();
    void sbtnCancelClick();
    void tmrParamExecuteTimer();
    void tbtnBackClick();
    // Goes forward again to the folder that Back left, as long as no other folder was chosen since.
    void actForwardExecute();
    // Measures the folder above the one on show; within a scan read from a file, up to its root.
    void actUpExecute();
    void pmnuHistoryPopup();
    void BackHistoryClick(int index);
    void BarGraph1BarMouseDown(TBar *sender);
    // The context menu for bar, or for the folder on show when bar is null.
    void BarGraph1ContextMenu(TBar *bar, const QPoint &globalPos);
    // The folder tree's menu for its selected folder.
    void ShellTreeView1ContextMenu(const QPoint &globalPos);
    void actShowFilesExecute(const std::string &folder);
    void actLargestFilesExecute(const std::string &folder);
    // The types of the files beneath folder, in a list that can make a filter of them.
    void actFileTypesExecute(const std::string &folder);
    void actMoveToTrashExecute(const TrashItem &item);
    // Measures folder, so that the question can say what goes, and moves it to the trash.
    void actMoveFolderToTrashExecute(const std::string &folder);
    // Shift+Delete: Delete Permanently for the folder selected in the tree or the focused bar.
    void deleteKeysPressed();
    // Deletes the measured item for good once asked, and measures the folder on show again.
    void actDeleteExecute(const TrashItem &item);
    // Measures folder, so that the question can say what goes, and deletes it for good.
    void actDeleteFolderExecute(const std::string &folder);
    // Asks for an export file and opens it (MainImport.cpp).
    void actOpenScanExecute();
    // Reads the export in file and shows its scanned folder from it, its folders in the scan's
    // tree; a file that cannot be read is said in a message, and the window keeps what it showed.
    void openScan(const std::string &file);
    // The scan tree's chosen folder is measured from the scan.
    void ScanTreeActivated();
    void ScanTreeContextMenu(const QPoint &globalPos);
    void tbtnExploreClick();
    // The devices view as a place of its own (Alt+Home, the tree's menu): Back returns from it
    // as from a folder (MainDevices.cpp).
    void actDevicesExecute();
    // One bar per mounted file system: its used share, its space, its mount point, which a click
    // measures.
    void showDevices();
    // Shows or hides the folder map as the map button says.
    void tbtnMapClick();
    // The hint for the tile the pointer is on (-1: none), of node's folder or of its files.
    void FolderMap1Hover(int node, bool files);
    // Measures the folder of the tile clicked, as a click on its bar would.
    void FolderMap1Click(int node);
    // The folder tree's menu for the folder of node's tile.
    void FolderMap1ContextMenu(int node, const QPoint &globalPos);
    void tbtnRefreshClick();
    void Image1Click();
    void RefreshFilterList();
    void FilterClick(int position);
    void tbtnFileFilterClick();
    // Measures the folder on show again under the options chosen, from their own cached totals.
    void MeasureOptionClick(const MeasureOptions &options);
    // Saves the filter file when the list changed; throws when it cannot. Run by every close of
    // the window.
    void FormClose();
    // From now on SIGTERM and SIGHUP (a logout, a service stopping) end the event loop as a close
    // does: the list is saved, with no dialog, and the scan stops.
    void endOnTerminationSignals();
    // After the event loop: when a signal ended it, ends the process as that signal would have.
    void endAsSignalled() const;

    // The second half of RefreshForFolder, after measuring: the result's title lines and its
    // bars, already in display order. It pumps events while the bars are made; Cancel then
    // leaves no bars and the title "Cancelled", a close stops it where it is.
    void showScanResult(const ScanResult &result);

    // Shows the "Unexpected Error" dialog for a failure that escaped a command.
    void ApplicationEvents1Exception(std::exception_ptr failure);

    // Components.
    QFrame *Panel1; // holds the tool bar and the logo
    QToolBar *ToolBar1; // filter, back, explore and refresh buttons
    QToolButton *tbtnFileFilter;
    QToolButton *tbtnBack;
    QToolButton *tbtnExplore;
    QToolButton *tbtnRefresh;
    MeasureButton *tbtnMeasure; // the measuring options' drop-down
    ScaledPicture *Image1; // the logo; a click opens the web site
    FolderTree *ShellTreeView1; // the folder tree
    QTreeView *tvScan; // the folders of a scan read from a file, hidden until one is
    ScanFolderModel *m_scanFolders;
    QSplitter *Splitter1; // between the folder tree and the graph
    QSplitter *Splitter2; // between the graph and the folder map
    QScrollArea *ScrollBox1; // scrolls the graph
    TBarGraph *BarGraph1; // the scan's title and bars
    FolderMap *FolderMap1; // every folder beneath the one on show, hidden until asked for
    QToolButton *tbtnMap; // shows and hides the folder map
    QWidget *panStatus;
    ElidedLabel *lblCurrentFolder; // the folder being read
    QProgressBar *ProgressBar1; // subfolders measured so far
    QPushButton *sbtnCancel;
    ElidedLabel *lblStatusNote; // a lasting note below the graph, hidden while there is none
    ElidedLabel *lblScanNote; // how far a cancelled scan on show got; hidden for a whole one
    ElidedLabel *lblDiskSpace; // the free and total space of the folder on show's file system
    QMenu *pmnuHistory;
    QMenu *pmnuFilters;
    QMenu *pmnuContext; // the graph's and the tree's context menu, rebuilt each time it opens
    FilterMenuList *lstFilters; // the filter menu's items, one list inside pmnuFilters
    QTimer *tmrParamExecute; // measures the command line's folder once the window is up
    TImageList ilstBarGrad{256, 1};

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate(const std::vector<std::string> &arguments);
    void createComponents();
    void createToolBar();
    void createStatusPanel();
    void connectHandlers();
    void setBackEnabledFromHistory();
    // The working path goes onto the history, Back is enabled; the way forward stays.
    void pushWorkingPath();
    // Back and Forward lead nowhere from now on.
    void forgetHistory();
    // The folder that Up goes to; empty at "/" and at the root of a scan read from a file.
    std::string folderAbove() const;
    // After a step back or up, the bar of the folder just left, when it is one of the graph's, has
    // the focus whenever the graph has it.
    void focusBarOf(const std::string &folder);
    // The line of the folder on show's disk space and the devices view's key.
    void createDevicesView();
    // The status line says the free and total space of the folder on show's file system.
    void showDiskSpace();
    bool showLastingHint(QObject *watched, QHelpEvent *event);
    // Runs measure with the window as a scan has it: the wait cursor, the tree, graph and tool
    // bar disabled, and the status panel with the progress and Cancel, however measure ends.
    // Returns false without running it while a scan runs or once the window is closed.
    bool whileMeasuring(const std::function<void(ScanStatus &)> &measure);
    QAction *addContextItem(const QString &caption, std::function<void()> command);
    // The folder menus' Up, off where there is no folder above the one on show.
    void addUpItem();
    // Puts the scan's tree beside the folder tree and the action to open a scan in the menus.
    void createScanTree();
    // The folder on show comes from the disk from now on; the history of the scan is dropped.
    void leaveScan();
    // Turns off an action that needs the real folder while a scan read from a file is on show.
    void offWhileScanShown(QAction *action);
    // The menu of a folder of the tree or the map; measure is what its Measure item does. A
    // folder of the disk's tree (diskTree) is the disk's; the map's is of what the graph shows.
    void popupFolderMenu(const std::string &folder, std::function<void()> measure, const QPoint &globalPos,
                         bool diskTree = false);
    // The map of a scan's result: kept, and drawn when the map shows.
    void keepForFolderMap(const ScanResult &result, const std::string &sizeKey);
    void showFolderMapIfShown();
    // Shows the map at the height it had when it last showed (a third of its pane the first
    // time), or hides it and keeps that height.
    void showFolderMap(bool shown);
    // Outlines in the map the folder of the bar under the mouse, or else of the focused bar.
    void markBarInFolderMap();
    // The folder on show is gone from disk: the title says so and the tree goes to the nearest
    // folder above it that is there.
    void showFolderGone();
    // Says how many subfolders a cancel let finish, or hides the note when the scan was whole.
    void noteWhatACancelLeft(const ScanResult &result);
    // Whether a scan, or a list of files, is being measured: from the moment the window turns
    // busy until it is idle again, the bars made after the walk included. Nothing that would
    // measure or act on what is shown runs meanwhile.
    bool measuring() const { return m_measuring; }
    // What a user action on folder measures: the active filter under the measuring options.
    MeasureRequest requestFor(const std::string &folder);
    // What a press on a bar with this string data does.
    void openBarData(const std::string &data);
    // folder measured for the question of action, taken as it was offered; none when the walk was
    // cancelled, or refused (and said so) when it measured another folder than the one offered.
    std::optional<TrashItem> measuredFolderItem(const std::string &folder, ItemAction action);
    // What a subfolder's bar offers to the trash or to delete: its folder as measured.
    TrashItem barItem(const TBar &bar);
    // Whether item is gone or another now: a move or delete that was refused may still leave the
    // graph showing what is no longer there.
    bool changedSinceMeasured(const TrashItem &item);
    // Something beneath the folder on show went to the trash or was deleted: the totals that held it are
    // forgotten and the folder is measured again.
    void itemTrashed(const std::string &path);
    // Runs a command; a failure it lets escape goes to the error dialog instead of to Qt.
    template <class Command> void run(Command command);

    // Whether the filter list lets a close go on; reports a failed save.
    bool filtersLetClose();
    void closeOnSignal(int signal);
    // A close or signal goes on: no scan walks on for a window that is going.
    void stopForClose();
    // The last resort for a list that could not be saved: it goes to stderr.
    void writeFiltersToStderr() const;

    // The folders that Back left, the nearest last: where Forward goes.
    std::vector<std::string> m_forward;
    // The folder whose scan the graph shows, and its total; empty before the first scan.
    std::string m_shownFolder;
    std::int64_t m_shownTotal = 0;
    // Which subfolder each bar's string data stood for, and in which folder, as the scan listed them.
    std::unordered_map<std::string, platform::ItemIds> m_barIds;
    // The scan read from a file, and whether the working path is one of its folders rather than
    // one on disk.
    std::shared_ptr<const StoredTree> m_scan;
    bool m_scanShown = false;
    // What the folder map of the last scan is made of, and whether the map shows it yet.
    FolderMapSource m_mapSource;
    // The split between the graph and the map as the map last showed; empty until it has.
    QByteArray m_mapSplit;
    bool m_mapStale = false;
    // The map's node of each subfolder bar, by the bar's string data.
    std::unordered_map<std::string, int> m_mapNodeOfBar;

    FilterMenuModel *m_filterItems;
    FilterFileSnapshot m_filterFile;
    bool m_filterSaveFailed = false; // a close was refused because the list could not be saved
    // Set once a close is accepted: a scan started after it (a timer that was already due)
    // would clear the cancel flag and walk on for a window that is gone.
    bool m_closed = false;
    bool m_measuring = false;
    int m_endingSignal = 0;
};

template <class Command> void TfrmDirweight::run(Command command)
{
    try {
        command();
    } catch (...) {
        ApplicationEvents1Exception(std::current_exception());
    }
}
