#include "app/ScanStatus.h"

#include "app/ProgressText.h"
#include "controls/BarGraph.h"
#include "platform/EventPump.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

ScanStatus::ScanStatus(SizeEngine &engine, TBarGraph &graph, QWidget &panel, QLabel &currentFolder,
                       QProgressBar &progress, std::chrono::milliseconds followEvery)
    : m_engine(engine), m_graph(graph), m_panel(panel), m_currentFolder(currentFolder), m_progress(progress),
      m_followEvery(followEvery)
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

void ScanStatus::measuringSubfolder(std::size_t, const std::string &path)
{
    // A subfolder begun is being read; the folders the walk comes to inside it follow at the
    // pumps. One the walk came to before it began is behind it.
    m_engine.takeCurrentFolder(m_folder);
    showFolder(path);
}

void ScanStatus::showFolder(const std::string &path)
{
    const std::string_view shown = path.size() > 1 && path.back() == '/' ? std::string_view(path).substr(0, path.size() - 1)
                                                                         : std::string_view(path);
    m_currentFolder.setText(QFile::decodeName(QByteArray(shown.data(), static_cast<qsizetype>(shown.size()))));
}

bool ScanStatus::due() const
{
    return !m_shown.isValid() || m_shown.elapsed() >= m_followEvery.count();
}

void ScanStatus::countsSeen(std::int64_t files, std::int64_t bytes)
{
    m_files = files;
    m_bytes = bytes;
    if (due())
        showCounts();
}

void ScanStatus::measuringEnds()
{
    // The walk's last files come after its last pump.
    m_files = static_cast<std::int64_t>(m_engine.filesSeen());
    m_bytes = static_cast<std::int64_t>(m_engine.bytesSeen());
    m_progress.setValue(m_progress.maximum());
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
    if (!due())
        return;
    if (m_engine.takeCurrentFolder(m_folder))
        showFolder(m_folder);
    const auto measured = static_cast<int>(std::min<std::uint64_t>(m_engine.foldersMeasured(),
                                                                    static_cast<std::uint64_t>(m_progress.maximum())));
    // Only the folders measured to their end count: the bar stands while a large one is read.
    if (measured > m_progress.value())
        m_progress.setValue(measured);
    countsSeen(static_cast<std::int64_t>(m_engine.filesSeen()), static_cast<std::int64_t>(m_engine.bytesSeen()));
}
