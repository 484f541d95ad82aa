/*
 * Turns a finished scan into what the report tool prints: one indented JSON document, or terminal
 * text with optional block bars, plus the stderr lines for unreadable places and a one-line
 * progress display. JSON strings are decoded from the stored bytes, and addBytesUnlessText sets a
 * hexadecimal copy beside each one whose bytes are not well-formed UTF-8. The text form escapes
 * every name from its bytes through escapedForTerminal. TerminalProgress needs measuringBegins
 * before measuringSubfolder, because the latter prints the count the former stores.
 */
#include "cli/ReportOutput.h"

#include "cli/TerminalText.h"
#include "engine/filters/Utf8.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstring>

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
    // The length is counted in eighths of a column: value 3, maxValue 4 and width 30 give 0.75 *
    // 240 = 180 eighths, which is 22 full blocks and partial[4], with 7 spaces of padding.
    // partial[0] is empty, so whole multiples add no partial block. A maxValue of 0 gives an
    // all-space bar.
    const long eighths = maxValue > 0 ? std::lround(value / maxValue * width * 8) : 0;
    QString bar = QString(static_cast<qsizetype>(eighths / 8), QChar(0x2588)) + partial[eighths % 8];
    return bar + QString(width - bar.size(), QLatin1Char(' '));
}

QJsonObject optionsJson(const MeasureOptions &options)
{
    // The skip patterns appear in their normalized form, and also as hexadecimal under "skipHex"
    // when they are not UTF-8.
    const std::string skip = normalizedSkip(options.skip);
    QJsonObject o{{QStringLiteral("oneFileSystem"), options.oneFileSystem},
                  {QStringLiteral("skip"), decoded(skip)},
                  {QStringLiteral("diskUsage"), options.diskUsage},
                  {QStringLiteral("linksOnce"), options.linksOnce}};
    addBytesUnlessText(o, QStringLiteral("skipHex"), skip);
    return o;
}

// The count, and on request the first places with their reasons, of what could not be read.
void addUnreadable(QJsonObject &object, const Unreadable &unreadable, bool withPaths)
{
    object.insert(QStringLiteral("unreadable"), static_cast<qint64>(unreadable.count));
    // Without withPaths only the count is written: a bar with nothing unreadable carries
    // "unreadable": 0 and no "unreadablePaths".
    if (!withPaths)
        return;
    QJsonArray paths;
    for (const Unreadable::Place &place : unreadable.first) {
        QJsonObject p{{QStringLiteral("path"), decoded(place.path)},
                      {QStringLiteral("error"), QString::fromLocal8Bit(std::strerror(place.error))}};
        addBytesUnlessText(p, QStringLiteral("pathHex"), place.path);
        paths.append(p);
    }
    object.insert(QStringLiteral("unreadablePaths"), paths);
}

// The title's filter line with the filter's name as its bytes, where they are the name's.
std::string filterLine(const ReportHeader &header, const QString &line)
{
    const QString shown = QStringLiteral("Filter: ") + header.filterName;
    const std::string &bytes = header.filterNameBytes;
    // The name's bytes are used only when the line starts with "Filter: " and the name, and when
    // those bytes decode as UTF-8 to exactly that name. Otherwise the line is kept as it is.
    if (!line.startsWith(shown) || QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())) != header.filterName)
        return line.toStdString();
    // Whatever follows the name on the line is kept and converted to UTF-8.
    return "Filter: " + bytes + line.mid(shown.size()).toStdString();
}

} // namespace

void addBytesUnlessText(QJsonObject &object, const QString &key, const std::string &bytes)
{
    // Well-formed UTF-8 adds nothing, so the hexadecimal key appears only where it is needed: two
    // lowercase digits per byte.
    if (!isWellFormedUtf8(bytes))
        object.insert(key, QString::fromLatin1(QByteArray::fromStdString(bytes).toHex()));
}

QByteArray reportJson(const ReportHeader &header, const ScanResult &result)
{
    QJsonArray bars;
    for (const ScanBar &bar : result.bars) {
        QJsonObject o{{QStringLiteral("label"), bar.label},
                      {QStringLiteral("value"), static_cast<qint64>(bar.bytes)},
                      {QStringLiteral("data"), decoded(bar.stringData)}};
        addBytesUnlessText(o, QStringLiteral("dataHex"), bar.stringData);
        if (bar.files)
            o.insert(QStringLiteral("files"), static_cast<qint64>(*bar.files));
        // A bar lists its unreadable places only when it has some.
        addUnreadable(o, bar.unreadable, bar.unreadable.count > 0);
        if (bar.leftOut)
            o.insert(QStringLiteral("leftOut"), QLatin1String(bar.leftOut));
        bars.append(o);
    }
    QJsonObject report{
        {QStringLiteral("path"), decoded(header.path)},
        {QStringLiteral("filter"), header.filterName},
        {QStringLiteral("patterns"), decoded(header.patterns)},
        {QStringLiteral("total"), static_cast<qint64>(result.total)},
        {QStringLiteral("files"), static_cast<qint64>(result.fileCount)},
        {QStringLiteral("cancelled"), result.cancelled},
        {QStringLiteral("title"), QJsonArray::fromStringList(result.title)},
        {QStringLiteral("bars"), bars},
        {QStringLiteral("options"), optionsJson(header.options)},
    };
    addBytesUnlessText(report, QStringLiteral("pathHex"), header.path);
    addBytesUnlessText(report, QStringLiteral("filterHex"), header.filterNameBytes);
    addBytesUnlessText(report, QStringLiteral("patternsHex"), header.patterns);
    // The top level always lists its unreadable places, even when the list is an empty array.
    addUnreadable(report, result.unreadable, true);
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

std::vector<std::string> unreadableComplaints(const Unreadable &unreadable)
{
    std::vector<std::string> lines;
    for (const Unreadable::Place &place : unreadable.first)
        lines.push_back("cannot read '" + place.path + "': " + std::strerror(place.error));
    // The count of places that are not named: a count of 12 with 10 named gives "cannot read 2
    // more". Paths are kept as raw bytes here, and escaping is left to whoever prints them.
    const auto rest = unreadable.count - static_cast<std::int64_t>(unreadable.first.size());
    if (rest > 0)
        lines.push_back("cannot read " + std::to_string(rest) + " more");
    return lines;
}

QByteArray reportText(const ReportHeader &header, const ScanResult &result, bool blockBars)
{
    // Names are escaped from their bytes, not from the decoded labels, so that a byte that is
    // not UTF-8 shows as itself rather than as a replacement character.
    std::string text;
    for (qsizetype i = 0; i < result.title.size(); ++i) {
        const QString &line = result.title[i];
        // The first title line is replaced by the header's path bytes and the second goes through
        // filterLine. The rest are converted from their text.
        text += escapedForTerminal(i == 0 ? header.path : i == 1 ? filterLine(header, line) : line.toStdString()) + '\n';
    }
    // Starts at 0, so when no bar has a positive value every block bar stays empty.
    double maxValue = 0;
    for (const ScanBar &bar : result.bars)
        maxValue = std::max(maxValue, bar.value);
    // The root path with its delimiter is cut from each folder bar's data. A bar for /home/a/docs
    // under /home/a therefore shows "docs" after its size column.
    const std::size_t nameStart = withTrailingDelimiter(header.path).size();
    for (const ScanBar &bar : result.bars) {
        if (blockBars)
            text += (blockBar(bar.value, maxValue, 30) + QStringLiteral("  ")).toStdString();
        // A type's data is no path; its label is its whole line.
        const bool folder = !bar.files && !looseFilesFolder(bar.stringData);
        text += folder ? escapedForTerminal(bar.sizeColumn.toStdString() + bar.stringData.substr(nameStart))
                       : escapedForTerminal(bar.label.toStdString());
        if (bar.leftOut)
            text += std::string(" (") + bar.leftOut + ")";
        text += '\n';
    }
    return QByteArray::fromStdString(text);
}

TerminalProgress::~TerminalProgress()
{
    // A carriage return plus erase-to-end-of-line, so nothing of the last progress line remains
    // under what follows.
    std::fputs("\r\033[K", m_out);
    std::fflush(m_out);
}

void TerminalProgress::measuringBegins(const QString &, std::size_t subfolderCount)
{
    m_count = subfolderCount;
}

void TerminalProgress::measuringSubfolder(std::size_t index, const std::string &path)
{
    // index is zero-based and is shown one-based: index 0 of 5 prints "1 of 5". With no newline,
    // each call overwrites the line the previous call wrote.
    std::fprintf(m_out, "\r\033[K%zu of %zu  %s", index + 1, m_count, escapedForTerminal(path).c_str());
    std::fflush(m_out);
}
