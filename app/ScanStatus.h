#pragma once

#include "engine/results/Scan.h"

#include <QElapsedTimer>

#include <chrono>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QWidget;
class TBarGraph;

// Shows a running scan in the main window: the folder as the graph's first title line, then the
// status panel with the folder being read, the subfolders measured so far (in whatever order the
// threads end them) and the files and bytes seen with the time taken. These follow the walk at
// most every followEvery, at each pump. The panel hides again when this goes out of scope,
// however the scan ends.
class ScanStatus : public ScanProgress {
public:
    ScanStatus(SizeEngine &engine, TBarGraph &graph, QWidget &panel, QLabel &currentFolder, QProgressBar &progress,
               std::chrono::milliseconds followEvery = std::chrono::milliseconds(100));
    ~ScanStatus() override;
    ScanStatus(const ScanStatus &) = delete;
    ScanStatus &operator=(const ScanStatus &) = delete;

    void measuringBegins(const QString &titleLine, std::size_t subfolderCount) override;
    void measuringSubfolder(std::size_t index, const std::string &path) override;
    // Runs the window's event pump, where Cancel and repaints happen while the scan walks, and
    // shows where the engine's walk is.
    void pump() override;

    // The walk's running totals: every file seen so far and their bytes. Cheap to call often:
    // the text changes at most every followEvery.
    void countsSeen(std::int64_t files, std::int64_t bytes);

    // Measuring is over: the last figures stay shown while the bars are made, until the panel
    // hides.
    void measuringEnds();

private:
    bool due() const;
    void showCounts();
    void showFolder(const std::string &path);

    SizeEngine &m_engine;
    TBarGraph &m_graph;
    QWidget &m_panel;
    QLabel &m_currentFolder;
    QProgressBar &m_progress;
    const std::chrono::milliseconds m_followEvery;
    std::string m_folder; // the folder the walk came to last, reused to spare an allocation
    QElapsedTimer m_started;
    QElapsedTimer m_shown;
    std::int64_t m_files = 0;
    std::int64_t m_bytes = 0;
};
