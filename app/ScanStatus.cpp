#include "app/ScanStatus.h"

#include "controls/BarGraph.h"
#include "platform/EventPump.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>

ScanStatus::ScanStatus(TBarGraph &graph, QWidget &panel, QLabel &currentFolder, QProgressBar &progress)
    : m_graph(graph), m_panel(panel), m_currentFolder(currentFolder), m_progress(progress)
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
    m_panel.show();
}

void ScanStatus::measuringSubfolder(std::size_t index, const std::string &path)
{
    m_progress.setValue(static_cast<int>(index + 1));
    m_currentFolder.setText(QFile::decodeName(QByteArray::fromStdString(path)));
}

void ScanStatus::pump()
{
    platform::pumpEvents();
}
