/*
 * Checks that is_save_leftover picks out, by name alone, the temporary files a save leaves beside
 * its data file, and that remove_save_leftovers deletes only those. The data-driven table pins the
 * near misses: the lock, set-aside and older copies, another file's temporaries, suffixes of the
 * wrong length or with non-alphanumeric characters. The removal test puts each kind on disk, adds
 * a folder and a link with leftover-shaped names, and compares the whole directory listing
 * afterwards.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "library/save_leftovers.h"

class TestSaveLeftovers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("leftover");
        QTest::addRow("temporary, mixed") << "data.json.aB3xYz" << true;
        QTest::addRow("temporary, capitals") << "data.json.QWERTY" << true;
        QTest::addRow("temporary, digits") << "data.json.123456" << true;
        // "backup" has six letters too, so this row pins that an all-lowercase word of that length
        // is kept.
        QTest::addRow("a word of the user's") << "data.json.backup" << false;
        QTest::addRow("five characters") << "data.json.aB3xY" << false;
        QTest::addRow("seven characters") << "data.json.aB3xYz1" << false;
        QTest::addRow("not letters") << "data.json.aB3-Yz" << false;
        QTest::addRow("the lock") << "data.json.lock" << false;
        QTest::addRow("set aside") << "data.json.unreadable-20240101-120000" << false;
        QTest::addRow("older library") << "data.json.older-20240101-120000" << false;
        QTest::addRow("another file's") << "other.json.aB3xYz" << false;
        QTest::addRow("the file itself") << "data.json" << false;
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, leftover);
        // Only the bare file name is passed, so the decision is made on names and not on anything
        // on disk.
        QCOMPARE(nimbrel::is_save_leftover("data.json", name.toStdString()), leftover);
    }

    void only_leftovers_are_removed()
    {
        QTemporaryDir dir;
        const QStringList leftovers{"data.json.aB3xYz", "data.json.Q1W2E3"};
        const QStringList kept{"data.json", "data.json.lock", "data.json.backup", "notes.txt",
                               "data.json.unreadable-20240101-120000", "other.json.aB3xYz"};
        for (const QString& name : leftovers + kept) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Every file gets content, so none is told apart by being empty.
            file.write("{}");
        }
        // A folder and a link of a leftover's name are not files of a save.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data.json.D1r000")));
        // The link points at a real file, so it is a working link and not a dangling one.
        QVERIFY(QFile::link(QStringLiteral("notes.txt"), dir.filePath(QStringLiteral("data.json.L1nk00"))));

        const std::vector<std::string> removed =
            nimbrel::remove_save_leftovers(dir.filePath(QStringLiteral("data.json")).toStdString());
        // Only the two regular files with leftover names are reported removed.
        QCOMPARE(removed.size(), std::size_t(2));
        QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        // The listing order and the expected order differ, so both sides are sorted before
        // comparing.
        left.sort();
        QStringList expected = kept + QStringList{"data.json.D1r000", "data.json.L1nk00"};
        expected.sort();
        QCOMPARE(left, expected);
    }
};

QTEST_GUILESS_MAIN(TestSaveLeftovers)
#include "test_save_leftovers.moc"
