/*
 * Table-driven checks of filterAtPosition. Each row gives "name=patterns" strings, a 1-based menu
 * position and the expected name and patterns; the test method builds a FilterEntries list from
 * them and compares both fields.
 */
#include "engine/filters/ActiveFilter.h"

#include <QTest>

// The filter a menu position chooses, shared by the window and the report.
class TestActiveFilter : public QObject {
    Q_OBJECT

private slots:
    void filterAtPosition_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("patterns");

        const QStringList two{"Images=*.jpg;*.png", "Text=*.txt"};
        // Position 0, and any position outside 1 to the number of entries, falls back to "All
        // files" with "*".
        QTest::newRow("position 0 is all files") << two << 0 << "All files" << "*";
        QTest::newRow("first entry") << two << 1 << "Images" << "*.jpg;*.png";
        QTest::newRow("last entry") << two << 2 << "Text" << "*.txt";
        QTest::newRow("past the end is all files") << two << 3 << "All files" << "*";
        QTest::newRow("negative is all files") << two << -1 << "All files" << "*";
        QTest::newRow("no entries") << QStringList{} << 1 << "All files" << "*";
        // The names differ only in case: position 2 keeps its own spelling but takes the patterns
        // of the earlier "Docs".
        QTest::newRow("a later namesake takes the first one's patterns")
            << QStringList{"Docs=*.doc", "DOCS=*.pdf"} << 2 << "DOCS" << "*.doc";
        // An entry with no "=" is still chosen by its position; it yields an empty name and empty
        // patterns, not the fallback.
        QTest::newRow("entry without = has no name and no patterns") << QStringList{"junk", "A=*.a"} << 1 << "" << "";
        QTest::newRow("UTF-8 name") << QStringList{"Bilder \u00e4=*.bmp"} << 1 << "Bilder \u00e4" << "*.bmp";
    }

    void filterAtPosition()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, position);
        QFETCH(QString, name);
        QFETCH(QString, patterns);
        FilterEntries list;
        // toStdString encodes UTF-8, so the row with a non-ASCII name checks that the name
        // survives the round trip.
        for (const QString &entry : entries)
            list.push_back(entry.toStdString());
        const ActiveFilter filter = ::filterAtPosition(list, position);
        QCOMPARE(filter.name, name);
        QCOMPARE(QString::fromStdString(filter.patterns), patterns);
    }
};

QTEST_MAIN(TestActiveFilter)
#include "tst_activefilter.moc"
