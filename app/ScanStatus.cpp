#include "app/ScanStatus.h"

#include "app/ProgressText.h"
#include "controls/BarGraph.h"
#include "platform/EventPump.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>

namespace {

// Fast enough to follow, slow enough that redrawing the text costs the walk nothing.
constexpr qint64 CountsIntervalMs = 100;

} // namespace

ScanStatus::ScanStatus(const SizeEngine &engine, TBarGraph &graph, QWidget &panel, QLabel &currentFolder,
                       QProgressBar &progress)
    : m_engine(engine), m_graph(graph), m_panel(panel), m_currentFolder(currentFolder), m_progress(progress)
{
}

ScanStatus::~ScanStatus()
{
    m_panel.hide();
}

void ScanStatus::measuringBegins(const QString &titleLine, std::size_t subfolderCount)
{
    m_graph.Title = {titleLine};
    m_progress.setMaximum(static_cast<int>(subfolderCount));
    m_progress.setValue(0);
    m_currentFolder.clear();
    m_started.start();
    m_files = 0;
    m_bytes = 0;
    showCounts();
    m_panel.show();
}

void ScanStatus::measuringSubfolder(std::size_t index, const std::string &path)
{
    m_progress.setValue(static_cast<int>(index + 1));
    m_currentFolder.setText(QFile::decodeName(QByteArray::fromStdString(path)));
}

void ScanStatus::countsSeen(std::int64_t files, std::int64_t bytes)
{
    m_files = files;
    m_bytes = bytes;
    if (!m_shown.isValid() || m_shown.elapsed() >= CountsIntervalMs)
        showCounts();
}

void ScanStatus::measuringEnds()
{
    // The walk's last files come after its last pump.
    m_files = static_cast<std::int64_t>(m_engine.filesSeen());
    m_bytes = static_cast<std::int64_t>(m_engine.bytesSeen());
    showCounts();
}

void ScanStatus::showCounts()
{
    m_shown.start();
    const qint64 elapsed = m_started.isValid() ? m_started.elapsed() : 0;
    m_progress.setFormat(progressText(m_files, m_bytes, elapsed));
}

void ScanStatus::pump()
{
    platform::pumpEvents();
    countsSeen(m_engine.filesSeen(), m_engine.bytesSeen());
}
