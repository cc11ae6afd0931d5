#include <QtTest>

#include "base/qt_text.h"

class TestQtText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void round_trip_is_exact_data()
    {
        QTest::addColumn<QString>("text");
        const QChar mark(0xFEFF);
        QTest::addRow("empty") << QString();
        QTest::addRow("plain") << QStringLiteral("写一封邮件 hello");
        QTest::addRow("mark first") << QString(mark) + QStringLiteral("开头");
        QTest::addRow("two marks first") << QString(2, mark) + QStringLiteral("x");
        QTest::addRow("mark alone") << QString(mark);
        QTest::addRow("mark after a line break") << QStringLiteral("第一行\n") + mark + QStringLiteral("第二行");
        QTest::addRow("mark last") << QStringLiteral("end") + mark;
        QTest::addRow("beyond the BMP") << QStringLiteral("🙂") + mark;
    }

    void round_trip_is_exact()
    {
        QFETCH(QString, text);
        const std::string stored = nimbrel::to_utf8(text);
        QCOMPARE(stored, std::string(text.toUtf8().constData(), static_cast<std::size_t>(text.toUtf8().size())));
        QCOMPARE(nimbrel::to_qstring(stored), text);
        const QVector<uint> points = text.toUcs4();
        QCOMPARE(nimbrel::from_code_points(points.constData(), points.size()), text);
    }

    void invalid_bytes_read_as_qt_reads_them()
    {
        const std::string bytes = "a\xff" "b";
        QCOMPARE(nimbrel::to_qstring(bytes), QString::fromUtf8(bytes.data(), int(bytes.size())));
    }
};

QTEST_GUILESS_MAIN(TestQtText)
#include "test_qt_text.moc"
