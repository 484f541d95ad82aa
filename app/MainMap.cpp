#include "app/FolderMapTree.h"
#include "app/Main.h"
#include "controls/Bar.h"
#include "controls/BarGraph.h"
#include "controls/FolderMap.h"
#include "engine/results/SizeText.h"
#include "platform/LastFunctionName.h"

#include <QCursor>
#include <QFile>
#include <QSplitter>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <climits>

namespace {

QString shown(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The tile's path, its size and its share of the folder on show; why it is one tile when
// nothing beneath it is known.
QString tileHint(const MapTree &tree, std::uint32_t node, bool files)
{
    const std::int64_t bytes = files ? looseBytes(tree, node) : tree.nodes[node].bytes;
    const std::int64_t total = tree.nodes[0].bytes;
    QString hint = files ? QStringLiteral("Files directly in ") + shown(pathOf(tree, node)) : shown(pathOf(tree, node));
    hint += QLatin1Char('\n') + ChooseBestSizeScale(static_cast<long double>(bytes));
    // The folder on show's own tile is all of it.
    const bool whole = node == 0 && !files;
    if (total > 0 && !whole)
        hint += QStringLiteral(", %1% of %2")
                    .arg(100.0 * static_cast<double>(bytes) / static_cast<double>(total), 0, 'f', 1)
                    .arg(shown(tree.nodes[0].name));
    if (!files && tree.nodes[node].uncached)
        hint += QStringLiteral("\nWhat lies beneath is not known: the measuring was cancelled");
    return hint;
}

} // namespace

void TfrmDirweight::keepForFolderMap(const ScanResult &result, const std::string &sizeKey)
{
    m_mapSource = folderMapSource(result, m_shownFolder, sizeKey);
    m_mapStale = true;
    showFolderMapIfShown();
}

void TfrmDirweight::showFolderMapIfShown()
{
    if (!tbtnMap->isChecked() || !m_mapStale)
        return;
    MapTree tree = folderMapTree(m_engine.folderCache(), m_mapSource);
    m_mapNodeOfBar.clear();
    const MapNode &root = tree.nodes.front();
    for (std::uint32_t i = 0; i < root.childCount; ++i)
        m_mapNodeOfBar.emplace(pathOf(tree, root.firstChild + i), static_cast<int>(root.firstChild + i));
    FolderMap1->setTree(std::move(tree));
    m_mapStale = false;
    markBarInFolderMap();
}

void TfrmDirweight::tbtnMapClick()
{
    LastFunctionName = "tbtnMapClick";
    showFolderMap(tbtnMap->isChecked());
    showFolderMapIfShown();
}

void TfrmDirweight::showFolderMap(bool shown)
{
    if (!shown) {
        if (!FolderMap1->isHidden())
            m_mapSplit = Splitter2->saveState();
        FolderMap1->hide();
        return;
    }
    FolderMap1->show();
    if (Splitter2->restoreState(m_mapSplit) && Splitter2->sizes().value(1) >= 60)
        return;
    // Never shown before, or too low to read: the map takes a third of the pane. Before the
    // window is laid out the pane has no height yet; the splitter keeps the proportion of the
    // sizes it is given when it gets one.
    const QList<int> sizes = Splitter2->sizes();
    const int height = std::max(sizes.value(0) + sizes.value(1), 300);
    Splitter2->setSizes({height - height / 3, height / 3});
}

void TfrmDirweight::FolderMap1Hover(int node, bool files)
{
    LastFunctionName = "FolderMap1Hover";
    const QString hint = node < 0 ? QString() : tileHint(FolderMap1->tree(), static_cast<std::uint32_t>(node), files);
    FolderMap1->setToolTip(hint);
    // A hint on show follows the pointer from tile to tile.
    if (QToolTip::isVisible()) {
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(QCursor::pos(), hint, FolderMap1, {}, INT_MAX);
    }
}

void TfrmDirweight::FolderMap1Click(int node)
{
    LastFunctionName = "FolderMap1Click";
    // The folder on show is where the map already is.
    if (node <= 0 || measuring())
        return;
    openBarData(pathOf(FolderMap1->tree(), static_cast<std::uint32_t>(node)));
}

void TfrmDirweight::FolderMap1ContextMenu(int node, const QPoint &globalPos)
{
    LastFunctionName = "FolderMap1ContextMenu";
    if (node < 0 || m_shownFolder.empty())
        return;
    const std::string folder = pathOf(FolderMap1->tree(), static_cast<std::uint32_t>(node));
    popupFolderMenu(folder, [this, folder, node] {
        if (node == 0)
            actFindSizesExecute();
        else
            openBarData(folder);
    }, globalPos);
}

void TfrmDirweight::markBarInFolderMap()
{
    if (!tbtnMap->isChecked())
        return;
    TBar *bar = BarGraph1->underMouse() ? BarGraph1->barAt(BarGraph1->mapFromGlobal(QCursor::pos())) : nullptr;
    if (!bar && BarGraph1->hasFocus())
        bar = BarGraph1->focusedBar();
    const auto node = bar ? m_mapNodeOfBar.find(bar->StringData.toStdString()) : m_mapNodeOfBar.end();
    FolderMap1->setMarked(node == m_mapNodeOfBar.end() ? -1 : node->second);
}
