#include "Tree.h"
#include "WindowFixture.h"
#include "app/FolderModel.h"
#include "app/FolderTree.h"
#include "app/ScaledPicture.h"
#include "app/ScanMarks.h"
#include "controls/BarGraph.h"

#include <QHelpEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QFrame>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    dark.setColor(QPalette::Button, QColor(45, 45, 48));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    return dark;
}

int lightness(QRgb pixel)
{
    return QColor(pixel).lightness();
}

// The pixels of image inside rect.
QList<QRgb> pixelsIn(const QImage &image, const QRect &rect)
{
    QList<QRgb> pixels;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            pixels << image.pixel(x, y);
    return pixels;
}

// A chain of folders under root whose full path is longer than a path may be, made and removed
// relative to descriptors.
class LongPath {
public:
    LongPath(const std::string &root, int levels)
        : m_root(root), m_levels(levels)
    {
        m_path = root;
        int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < levels && fd >= 0; ++level) {
            mkdirat(fd, Name.c_str(), 0700);
            const int next = openat(fd, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(fd);
            fd = next;
            m_path += "/" + Name;
        }
        if (fd >= 0)
            close(fd);
    }
    ~LongPath()
    {
        // From the deepest up: each folder is removed through a descriptor of its parent.
        for (int depth = m_levels - 1; depth >= 0; --depth) {
            int fd = open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (int level = 0; level < depth && fd >= 0; ++level) {
                const int next = openat(fd, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                close(fd);
                fd = next;
            }
            if (fd >= 0) {
                unlinkat(fd, Name.c_str(), AT_REMOVEDIR);
                close(fd);
            }
        }
    }
    LongPath(const LongPath &) = delete;
    LongPath &operator=(const LongPath &) = delete;
    const std::string &path() const { return m_path; }

private:
    inline static const std::string Name = std::string(200, 'n');
    std::string m_root;
    int m_levels;
    std::string m_path;
};

} // namespace

class TestWindowLook : public QObject {
    Q_OBJECT

private slots:
    // With a dark theme the tree and the graph stand on its dark base and the title reads in
    // its light text; a label over a bar's light gradient stays dark.
    void darkPaletteReads()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/big/x.bin", 1 << 20);
        t.file("A/small/x.bin", 1 << 10);
        const QPalette before = QApplication::palette();
        QApplication::setPalette(darkPalette());
        auto w = newWindow();
        w->resize(800, 500);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->FWorkingPath = t.path("A");
        w->actFindSizesExecute();
        w->BarGraph1->CalculateLayout();
        const QImage shot = w->grab().toImage();
        QApplication::setPalette(before);

        const QRgb base = darkPalette().color(QPalette::Base).rgb();
        const QWidget *tree = w->ShellTreeView1->viewport();
        const QPoint treeEmpty = tree->mapTo(w.get(), QPoint(tree->width() - 3, tree->height() - 3));
        QCOMPARE(QColor(shot.pixel(treeEmpty)), QColor(base));
        const QWidget *box = w->ScrollBox1->viewport();
        const QPoint belowBars = box->mapTo(w.get(), QPoint(box->width() / 2, box->height() - 3));
        QCOMPARE(QColor(shot.pixel(belowBars)), QColor(base));

        // The first title line: its cell is the base colour and its letters are light.
        const QPoint graph = w->BarGraph1->mapTo(w.get(), QPoint(0, 0));
        const QRect titleLine(graph + QPoint(w->BarGraph1->Margin, w->BarGraph1->Margin / 2), QSize(200, 14));
        const QList<QRgb> title = pixelsIn(shot, titleLine);
        QVERIFY(!title.isEmpty());
        const int brightest = lightness(*std::max_element(title.begin(), title.end(), [](QRgb a, QRgb b) {
            return lightness(a) < lightness(b);
        }));
        QVERIFY2(brightest - QColor(base).lightness() > 120, qPrintable(QString::number(brightest)));

        // The second bar's label lies over its gradient where the gradient is light: dark letters.
        const TBar *small = w->BarGraph1->FBars[0];
        const QRect overGradient(graph + small->geometry().topLeft(), QSize(small->barWidth(), small->geometry().height()));
        const QList<QRgb> label = pixelsIn(shot, overGradient.adjusted(2, 2, -2, -2));
        const int darkest = lightness(*std::min_element(label.begin(), label.end(), [](QRgb a, QRgb b) {
            return lightness(a) < lightness(b);
        }));
        QVERIFY2(darkest < 80, qPrintable(QString::number(darkest)));
    }

    // A size text wider than the 100-pixel column widens the column: no size is cut at the
    // bar's left edge, and the sizes still line up.
    void sizeColumnGrowsToTheWidestSize()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/wide/x.bin", 1000);
        t.file("A/narrow/x.bin", 1);
        auto w = newWindow();
        QFont large = w->BarGraph1->font();
        large.setPixelSize(30);
        w->BarGraph1->setFont(large);
        w->FWorkingPath = t.path("A");
        w->actFindSizesExecute();
        QCOMPARE(w->BarGraph1->FBars.Count(), 2);
        QSet<int> columnEnds;
        for (const TBar *bar : w->BarGraph1->FBars.items()) {
            QVERIFY2(bar->XOffset >= 0, qPrintable(bar->BarLabel));
            const QString column = bar->BarLabel.left(bar->BarLabel.indexOf(QChar(0x00BB)) + 4);
            columnEnds << bar->XOffset + w->BarGraph1->labelWidth(column);
        }
        QCOMPARE(columnEnds.size(), 1);
        QVERIFY(*columnEnds.begin() > 100);
    }

    void windowPlacementIsRemembered()
    {
        ConfigFolder config;
        auto first = newWindow();
        first->show();
        QVERIFY(QTest::qWaitForWindowExposed(first.get()));
        first->resize(720, 430);
        first->Splitter1->setSizes({300, 420});
        QCoreApplication::processEvents();
        const QList<int> sizes = first->Splitter1->sizes();
        QVERIFY(first->close());
        QVERIFY(QFileInfo::exists(config.path() + QStringLiteral("/dirweight/window.conf")));

        auto second = newWindow();
        QCOMPARE(second->size(), QSize(720, 430));
        second->show();
        QVERIFY(QTest::qWaitForWindowExposed(second.get()));
        QCOMPARE(second->Splitter1->sizes(), sizes);
    }

    // At the narrowest window, the graph's title lines and bar labels and the status labels that
    // do not fit end in "…", and their hints carry the whole text; both panes gave up room.
    void narrowWindowElidesWithTheWholeTextInTheHint()
    {
        ConfigFolder config;
        Tree t;
        const QByteArray longName = QByteArray("a folder whose name is far too long to fit beside its bar ").repeated(2);
        const QByteArray top = "A/" + QByteArray("deep folder ").repeated(6);
        t.file(top + "/" + longName + "/f.bin", 100);
        t.file(top + "/short/g.bin", 10);
        auto w = newWindow();
        w->resize(1000, 500);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->Splitter1->setSizes({300, 691});
        w->FWorkingPath = t.path(top);
        w->actFindSizesExecute();
        w->resize(w->minimumSize());
        QCoreApplication::processEvents();
        QVERIFY(w->Splitter1->sizes().at(0) < 300);
        w->BarGraph1->CalculateLayout();

        TBar *cut = barFor(*w, t.path(top + "/" + longName));
        QVERIFY(cut);
        QVERIFY(cut->shownLabel().endsWith(QStringLiteral("\u2026")));
        QVERIFY(cut->toolTip().startsWith(cut->BarLabel));
        TBar *whole = barFor(*w, t.path(top + "/short"));
        QCOMPARE(whole->shownLabel(), whole->BarLabel);
        QCOMPARE(whole->toolTip(), QString());

        // The title's first line, the path, is cut; the hint over it is the whole path.
        QHelpEvent overTitle(QEvent::ToolTip, QPoint(w->BarGraph1->Margin + 5, w->BarGraph1->Margin / 2 + 3),
                             w->BarGraph1->mapToGlobal(QPoint(15, 8)));
        QApplication::sendEvent(w->BarGraph1, &overTitle);
        QCOMPARE(QToolTip::text(), QString::fromStdString(t.path(top)));
        QToolTip::hideText();

        w->lblCurrentFolder->setText(QString::fromStdString(t.path(top + "/" + longName)));
        w->panStatus->show();
        QCoreApplication::processEvents();
        QVERIFY(w->lblCurrentFolder->shownText().contains(QStringLiteral("\u2026")));
        QHelpEvent overLabel(QEvent::ToolTip, QPoint(5, 5), w->lblCurrentFolder->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w->lblCurrentFolder, &overLabel);
        QCOMPARE(QToolTip::text(), w->lblCurrentFolder->text());
        QToolTip::hideText();
    }

    // One notch of the wheel over the graph scrolls it by one bar.
    void wheelNotchScrollsOneBar()
    {
        ConfigFolder config;
        Tree t;
        for (int i = 0; i < 40; ++i)
            t.file("A/s" + QByteArray::number(i) + "/f", 100 + i);
        auto w = newWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->FWorkingPath = t.path("A");
        w->actFindSizesExecute();
        QCoreApplication::processEvents();
        QScrollBar *scroll = w->ScrollBox1->verticalScrollBar();
        QVERIFY(scroll->maximum() > 200);
        const QPoint at(50, 50);
        QWheelEvent notch(at, w->BarGraph1->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->BarGraph1, &notch);
        QCOMPARE(scroll->value(), w->BarGraph1->BarHeight + w->BarGraph1->BarSpacing);
    }

    // The filter button keeps its width whatever the filter's name, so the buttons beside it stay
    // put; a long name ends in "…" and the hint has it whole.
    void toolBarStaysPutWhenTheFilterNameChanges()
    {
        ConfigFolder config;
        auto w = newWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const int back = w->tbtnBack->x();
        const QString name = QStringLiteral("Pictures and videos from the family holidays");
        w->FFilters = {(name + "=*.jpg").toStdString()};
        w->FActiveFilter = 1;
        w->RefreshFilterList();
        QCoreApplication::processEvents();
        QCOMPARE(w->tbtnBack->x(), back);
        QVERIFY(w->tbtnFileFilter->text().endsWith(QStringLiteral("\u2026")));
        QVERIFY(w->tbtnFileFilter->toolTip().startsWith(name + "\n"));
    }

    // At the smallest window and at the size it opens with, every button of the tool bar shows
    // on the bar itself, none behind its overflow arrow, and the logo stays beside it.
    void everyToolButtonShows_data()
    {
        QTest::addColumn<bool>("smallest");
        QTest::newRow("smallest") << true;
        QTest::newRow("first opened") << false;
    }

    void everyToolButtonShows()
    {
        QFETCH(bool, smallest);
        ConfigFolder config;
        auto w = newWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        if (smallest)
            w->resize(w->minimumSize());
        QCoreApplication::processEvents();

        const QToolButton *overflow = w->ToolBar1->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(!overflow || !overflow->isVisible());
        const QList<QAction *> actions = w->ToolBar1->actions();
        QVERIFY(actions.size() >= 10);
        for (QAction *action : actions) {
            const QWidget *button = w->ToolBar1->widgetForAction(action);
            QVERIFY(button);
            QVERIFY2(button->isVisible(), qPrintable(button->objectName() + action->text()));
            QVERIFY(w->ToolBar1->rect().contains(button->geometry()));
        }
        QVERIFY(w->tbtnMap->isVisible());
        QVERIFY(w->ToolBar1->geometry().right() < w->Image1->geometry().left());
        // The logo shows whole, scaled down at most to half its size.
        QVERIFY(w->Image1->isVisible());
        QVERIFY(w->Panel1->rect().contains(w->Image1->geometry()));
        const QRect logo = w->Image1->pictureRect();
        QVERIFY(w->Image1->rect().contains(logo));
        QVERIFY(logo.width() * 2 >= w->Image1->sizeHint().width());
    }

    void unreadablePartsAreMarked_data()
    {
        QTest::addColumn<qint64>("unreadable");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        QTest::newRow("all read") << qint64(0) << QStringList{} << "1.00 Kb" << "";
        QTest::newRow("one unreadable folder")
            << qint64(1) << QStringList{"/a/x"} << "1.00 Kb (unreadable parts)" << "Could not be read:\n/a/x: Permission denied";
        QTest::newRow("more than the paths kept") << qint64(5) << QStringList{"/a/x", "/a/y"}
                                                  << "1.00 Kb (unreadable parts)"
                                                  << "Could not be read:\n/a/x: Permission denied\n/a/y: Permission denied\nand 3 more";
    }

    void unreadablePartsAreMarked()
    {
        QFETCH(qint64, unreadable);
        QFETCH(QStringList, paths);
        QFETCH(QString, label);
        QFETCH(QString, hint);
        ScanBar bar;
        bar.label = QStringLiteral("1.00 Kb");
        bar.unreadable.count = unreadable;
        for (const QString &path : paths)
            bar.unreadable.first.push_back({path.toStdString(), EACCES});
        QCOMPARE(markedBarLabel(bar), label);
        QCOMPARE(unreadableHint(bar), hint);

        ScanResult result;
        result.title = {"/a", "Filter: All files", "Total Size: 1.00 Kb", "Cancelled"};
        result.unreadable.count = unreadable;
        const QStringList title = markedTitle(result);
        QCOMPARE(title.size(), unreadable > 0 ? 5 : 4);
        if (unreadable > 0)
            QCOMPARE(title[3], QStringLiteral("Some folders could not be read: %1").arg(unreadable));
        QCOMPARE(title.last(), QStringLiteral("Cancelled"));
    }

    // A folder the system will not watch (here: its path is too long for a watch) leaves the
    // tree behind the disk; the window says so, once.
    void treeSaysOnceWhenItCannotFollow()
    {
        ConfigFolder config;
        Tree t;
        const LongPath deep(t.root(), 21);
        auto w = newWindow();
        w->show();
        QSignalSpy said(w->ShellTreeView1->folderModel(), &FolderModel::followingStopped);
        QVERIFY(!w->lblStatusNote->isVisible());
        w->ShellTreeView1->navigateTo(deep.path());
        w->ShellTreeView1->expandSelected();
        QVERIFY(w->lblStatusNote->isVisible());
        QVERIFY(w->lblStatusNote->text().contains(QLatin1String("no longer follow")));
        QCOMPARE(said.count(), 1); // the deepest two folders both failed
    }
};

QTEST_MAIN(TestWindowLook)
#include "tst_windowlook.moc"
