/*
 * Checks the row order FileListModel produces after sort, building each row from a "name=size"
 * test string and reading the paths back in row order.
 */
#include "dialogs/FileListModel.h"

#include <QTest>

// The file lists order names as the desktop's file managers do, whatever the bytes say.
class TestFileListModel : public QObject {
    Q_OBJECT
private slots:
    void sortsNamesAsTheDesktopDoes_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QByteArrayList>("names"); // each with a size: "name=size"
        QTest::addColumn<QByteArrayList>("expected");
        const int name = FileListModel::Name;
        const int size = FileListModel::Size;
        QTest::newRow("letter case not regarded")
            << name << false << QByteArrayList{"bin/Xvfb=1", "bin/bash=1", "bin/Zed=1"}
            << QByteArrayList{"bin/bash", "bin/Xvfb", "bin/Zed"};
        QTest::newRow("digits as numbers") << name << false << QByteArrayList{"f10=1", "f9=1", "f1=1"}
                                           << QByteArrayList{"f1", "f9", "f10"};
        QTest::newRow("by name, last first") << name << true << QByteArrayList{"b=1", "A=1", "c=1"}
                                             << QByteArrayList{"c", "b", "A"};
        // Names equal but for case put the uppercase one first.
        QTest::newRow("alike but for case: by case") << name << false << QByteArrayList{"a=1", "A=1"}
                                                     << QByteArrayList{"A", "a"};
        // Both show as "x" and U+FFFD.
        QTest::newRow("alike as shown: by bytes") << name << false << QByteArrayList{"x\xff=1", "x\xfe=1"}
                                                  << QByteArrayList{"x\xfe", "x\xff"};
        // Sizes go largest first, but rows of equal size stay in ascending name order with digits
        // compared as numbers: big, then ant2, ant10, apple, Yak.
        QTest::newRow("equal sizes by name") << size << true
                                             << QByteArrayList{"Yak=5", "big=9", "apple=5", "ant2=5", "ant10=5"}
                                             << QByteArrayList{"big", "ant2", "ant10", "apple", "Yak"};
    }

    void sortsNamesAsTheDesktopDoes()
    {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(QByteArrayList, names);
        QFETCH(QByteArrayList, expected);
        std::vector<FileRow> rows;
        for (const QByteArray &entry : names) {
            // Splitting at the last = leaves the size as the text after it, even when the name
            // holds an = of its own.
            const qsizetype equals = entry.lastIndexOf('=');
            rows.push_back({entry.left(equals).toStdString(), entry.mid(equals + 1).toLongLong(), {}});
        }
        FileListModel model(std::move(rows), 100, QStringLiteral("Bytes"));
        model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        QByteArrayList sorted;
        for (int row = 0; row < model.rowCount(); ++row)
            sorted << QByteArray::fromStdString(model.row(row).path);
        QCOMPARE(sorted, expected);
    }
};

QTEST_MAIN(TestFileListModel)
#include "tst_filelistmodel.moc"
