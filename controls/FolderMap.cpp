#include "controls/FolderMap.h"

#include "controls/MenuKey.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <array>
#include <cmath>

namespace {

// a moved towards b by share.
QColor mix(const QColor &a, const QColor &b, double share)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * share),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * share),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * share));
}

// The pixels of rect, its edges rounded so that tiles that meet share an edge.
QRect pixels(const QRectF &rect)
{
    const int left = static_cast<int>(std::lround(rect.left()));
    const int top = static_cast<int>(std::lround(rect.top()));
    return QRect(left, top, static_cast<int>(std::lround(rect.right())) - left,
                 static_cast<int>(std::lround(rect.bottom())) - top);
}

// Tiles this large get a cushion, a light-to-dark sweep; smaller ones a flat fill, which is
// cheaper and, at their size, looks the same.
constexpr int CushionFrom = 24;

} // namespace

FolderMap::FolderMap(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setBackgroundRole(QPalette::Base);
    m_resting.setSingleShot(true);
    m_resting.setInterval(100);
    connect(&m_resting, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void FolderMap::setTree(MapTree tree)
{
    m_tree = std::move(tree);
    m_laidOutFor = QSize();
    m_marked = -1;
    hover(nullptr);
    update();
}

void FolderMap::setMarked(int node)
{
    if (node == m_marked)
        return;
    m_marked = node;
    update();
}

const std::vector<MapTile> &FolderMap::tiles()
{
    if (m_laidOutFor != size())
        layOut();
    return m_tiles;
}

const MapTile *FolderMap::tileAt(QPointF pos)
{
    const std::vector<MapTile> &all = tiles();
    // Parents come before their tiles, and tiles of one folder do not overlap: the last tile
    // that holds pos is the deepest.
    for (auto tile = all.rbegin(); tile != all.rend(); ++tile) {
        if (tile->rect.contains(pos))
            return &*tile;
    }
    return nullptr;
}

const MapTile *FolderMap::tileOf(int node)
{
    tiles();
    if (node < 0 || static_cast<std::size_t>(node) >= m_tileOfNode.size() || m_tileOfNode[node] < 0)
        return nullptr;
    return &m_tiles[static_cast<std::size_t>(m_tileOfNode[node])];
}

void FolderMap::layOut()
{
    m_tiles = layoutTreemap(m_tree, QRectF(rect()));
    m_tileOfNode.assign(m_tree.nodes.size(), -1);
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        if (m_tiles[i].kind == MapTile::Folder)
            m_tileOfNode[m_tiles[i].node] = static_cast<std::int32_t>(i);
    }
    m_laidOutFor = size();
    m_imageStale = true;
    // The pointer's tile is found again when it next moves.
    m_hoveredTile = -1;
}

void FolderMap::drawTiles(QPainter &painter, const MapTree &tree, const std::vector<MapTile> &tiles,
                          const QPalette &palette)
{
    const QColor ground = palette.color(QPalette::Base);
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor text = palette.color(QPalette::Text);
    // Depths take turns through a few strengths of the accent, so that a folder differs from
    // the one holding it and from those it holds; in a dark theme the ground is dark and so are
    // the deeper tiles.
    std::array<QColor, 4> depthColours;
    for (std::size_t i = 0; i < depthColours.size(); ++i)
        depthColours[i] = mix(accent, ground, 0.15 + 0.2 * static_cast<double>(i));
    const QColor filesColour = mix(palette.color(QPalette::Mid), ground, 0.45);
    const QColor edge = mix(text, ground, 0.55);
    const QBrush hatch(mix(text, ground, 0.3), Qt::BDiagPattern);

    painter.setPen(edge);
    painter.setBrush(Qt::NoBrush);
    for (const MapTile &tile : tiles) {
        const QRect area = pixels(tile.rect);
        if (area.isEmpty())
            continue;
        // The tiles inside cover all of it but the frame: painting it too would only cost time.
        if (!tile.showsInside) {
            painter.drawRect(area.adjusted(0, 0, -1, -1));
            continue;
        }
        const QColor colour = tile.kind == MapTile::Files ? filesColour : depthColours[tile.depth % depthColours.size()];
        if (area.width() >= CushionFrom && area.height() >= CushionFrom) {
            // Top to bottom: each line is one colour, which the painter fills as fast as a flat
            // colour; a slanted sweep costs a colour per pixel, four times the whole drawing.
            QLinearGradient cushion(area.topLeft(), area.bottomLeft());
            cushion.setColorAt(0, colour.lighter(112));
            cushion.setColorAt(1, colour.darker(112));
            painter.fillRect(area, cushion);
        } else {
            painter.fillRect(area, colour);
        }
        if (tile.kind == MapTile::Folder && tree.nodes[tile.node].uncached)
            painter.fillRect(area, hatch);
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
}

void FolderMap::resizeEvent(QResizeEvent *)
{
    if (!m_image.isNull())
        m_resting.start();
}

void FolderMap::paintEvent(QPaintEvent *)
{
    if (m_laidOutFor != size() && m_resting.isActive() && !m_laidOutFor.isEmpty()) {
        QPainter(this).drawImage(rect(), m_image);
        return;
    }
    if (m_laidOutFor != size())
        layOut();
    const qreal ratio = devicePixelRatioF();
    if (m_imageStale || m_image.size() != size() * ratio) {
        // A new image costs the system a page of memory at a time as it is first drawn on, more
        // than the drawing: one of the same size is drawn over.
        if (m_image.size() != size() * ratio) {
            m_image = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
            m_image.setDevicePixelRatio(ratio);
        }
        m_image.fill(palette().color(QPalette::Base));
        QPainter image(&m_image);
        drawTiles(image, m_tree, m_tiles, palette());
        m_imageStale = false;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
    if (m_marked >= 0)
        outline(painter, m_marked, QPen(palette().color(QPalette::Text), 2, Qt::DashLine));
    if (m_hoveredTile >= 0) {
        QColor wash = palette().color(QPalette::Highlight);
        wash.setAlpha(70);
        const QRect area = pixels(m_tiles[static_cast<std::size_t>(m_hoveredTile)].rect);
        painter.fillRect(area, wash);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(area.adjusted(1, 1, -1, -1));
    }
}

void FolderMap::outline(QPainter &painter, int node, const QPen &pen)
{
    if (const MapTile *tile = tileOf(node)) {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(pixels(tile->rect).adjusted(1, 1, -1, -1));
    }
}

void FolderMap::hover(const MapTile *tile)
{
    const int node = tile ? static_cast<int>(tile->node) : -1;
    const bool files = tile && tile->kind == MapTile::Files;
    const int index = tile ? static_cast<int>(tile - m_tiles.data()) : -1;
    if (index != m_hoveredTile)
        update();
    m_hoveredTile = index;
    if (node == m_hovered && files == m_hoveredFiles)
        return;
    m_hovered = node;
    m_hoveredFiles = files;
    emit tileHovered(node, files);
}

void FolderMap::mouseMoveEvent(QMouseEvent *event)
{
    hover(tileAt(event->position()));
}

void FolderMap::leaveEvent(QEvent *)
{
    hover(nullptr);
}

void FolderMap::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (const MapTile *tile = tileAt(event->position()))
        emit tileClicked(static_cast<int>(tile->node));
}

void FolderMap::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() != QContextMenuEvent::Mouse) {
        keyboardMenu();
        return;
    }
    const MapTile *tile = tileAt(event->pos());
    if (!m_tree.nodes.empty())
        emit tileMenuRequested(tile ? static_cast<int>(tile->node) : 0, event->globalPos());
}

void FolderMap::keyboardMenu()
{
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    const MapTile *tile = rect().contains(pointer) ? tileAt(pointer) : nullptr;
    if (!m_tree.nodes.empty())
        emit tileMenuRequested(tile ? static_cast<int>(tile->node) : 0, mapToGlobal(tile ? pointer : QPoint(0, 0)));
}

void FolderMap::keyPressEvent(QKeyEvent *event)
{
    if (isMenuKey(*event))
        keyboardMenu();
    else
        QWidget::keyPressEvent(event);
}

void FolderMap::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_imageStale = true;
    QWidget::changeEvent(event);
}
