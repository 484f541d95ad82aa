#include "cli/ReportOutput.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

QString decoded(const std::string &bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// A bar of whole and partial blocks, padded to width columns.
QString blockBar(double value, double maxValue, int width)
{
    static const QString partial[] = {QString(), QStringLiteral("\u258F"), QStringLiteral("\u258E"),
                                      QStringLiteral("\u258D"), QStringLiteral("\u258C"), QStringLiteral("\u258B"),
                                      QStringLiteral("\u258A"), QStringLiteral("\u2589")};
    const long eighths = maxValue > 0 ? std::lround(value / maxValue * width * 8) : 0;
    QString bar = QString(static_cast<qsizetype>(eighths / 8), QChar(0x2588)) + partial[eighths % 8];
    return bar + QString(width - bar.size(), QLatin1Char(' '));
}

} // namespace

QByteArray ReportJson(const ReportHeader &header, const ScanResult &result)
{
    QJsonArray bars;
    for (const ScanBar &bar : result.bars) {
        bars.append(QJsonObject{{QStringLiteral("label"), bar.label},
                                {QStringLiteral("value"), static_cast<qint64>(bar.value)},
                                {QStringLiteral("data"), decoded(bar.stringData)}});
    }
    const QJsonObject report{
        {QStringLiteral("path"), decoded(header.path)},
        {QStringLiteral("filter"), header.filterName},
        {QStringLiteral("patterns"), decoded(header.patterns)},
        {QStringLiteral("total"), static_cast<qint64>(result.total)},
        {QStringLiteral("files"), static_cast<qint64>(result.fileCount)},
        {QStringLiteral("cancelled"), result.cancelled},
        {QStringLiteral("title"), QJsonArray::fromStringList(result.title)},
        {QStringLiteral("bars"), bars},
    };
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

QByteArray ReportText(const ScanResult &result, bool blockBars)
{
    QString text;
    for (const QString &line : result.title)
        text += line + QLatin1Char('\n');
    double maxValue = 0;
    for (const ScanBar &bar : result.bars)
        maxValue = std::max(maxValue, bar.value);
    for (const ScanBar &bar : result.bars) {
        if (blockBars)
            text += blockBar(bar.value, maxValue, 30) + QStringLiteral("  ");
        text += bar.label + QLatin1Char('\n');
    }
    return text.toUtf8();
}

TerminalProgress::~TerminalProgress()
{
    std::fputs("\r\033[K", m_out);
    std::fflush(m_out);
}

void TerminalProgress::measuringBegins(const QString &, std::size_t subfolderCount)
{
    m_count = subfolderCount;
}

void TerminalProgress::measuringSubfolder(std::size_t index, const std::string &path)
{
    // A name may hold control bytes; they must not reach the terminal as commands.
    std::string shown = path;
    std::replace_if(shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }, '?');
    std::fprintf(m_out, "\r\033[K%zu of %zu  %s", index + 1, m_count, shown.c_str());
    std::fflush(m_out);
}
