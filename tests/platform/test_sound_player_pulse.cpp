#include <QtTest>

#include <QTemporaryDir>

#include "platform/sound_player.h"

// Whatever goes wrong, the player stays silent, returns at once and ends cleanly. (That the
// sound reaches a sound server is shown end to end, with a server of the test's own.)
class TestSoundPlayerPulse : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private Q_SLOTS:
    void silent_when_it_cannot_play_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("server");
        QTest::addRow("missing file") << QByteArray() << true;
        QTest::addRow("not a sound") << QByteArray("just text, no frames") << true;
        QTest::addRow("no sound server") << QByteArray(4096, '\xff') << false;
    }
    void silent_when_it_cannot_play()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, server);
        const QByteArray previous = qgetenv("PULSE_SERVER");
        if (!server)
            qputenv("PULSE_SERVER", "unix:" + _dir.filePath("no-such-socket").toUtf8());
        const QString path = _dir.filePath("yx.mp3");
        QFile::remove(path);
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        {
            auto player = nimbrel::platform::make_sound_player();
            player->open(path.toStdString(), "sfx_1");
            player->open(path.toStdString(), "sfx_1");
            player->play("sfx_1");
            player->play("sfx_unknown");
            QTest::qWait(100);
            player->close("sfx_1");
            player->close("sfx_1");
            // A sound never closed is stopped when the player goes.
            player->open(path.toStdString(), "sfx_2");
            player->play("sfx_2");
        }
        qputenv("PULSE_SERVER", previous);
    }
};

QTEST_GUILESS_MAIN(TestSoundPlayerPulse)
#include "test_sound_player_pulse.moc"
