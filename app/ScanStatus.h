#pragma once

#include "engine/Scan.h"

class QLabel;
class QProgressBar;
class QWidget;
class TBarGraph;

// Shows a running scan in the main window: the folder as the graph's first title line, then the
// status panel with the progress and the subfolder being measured. The panel hides again when
// this goes out of scope, however the scan ends.
class ScanStatus : public ScanProgress {
public:
    ScanStatus(TBarGraph &graph, QWidget &panel, QLabel &currentFolder, QProgressBar &progress);
    ~ScanStatus() override;
    ScanStatus(const ScanStatus &) = delete;
    ScanStatus &operator=(const ScanStatus &) = delete;

    void measuringBegins(const QString &titleLine, std::size_t subfolderCount) override;
    void measuringSubfolder(std::size_t index, const std::string &path) override;
    // Runs the window's event pump, where Cancel and repaints happen while the scan walks.
    void pump() override;

private:
    TBarGraph &m_graph;
    QWidget &m_panel;
    QLabel &m_currentFolder;
    QProgressBar &m_progress;
};
