/*
 * Tests how a Thunder plays its sound. A missing file, a folder or an empty name produces no
 * command. Otherwise the player gets open and play at once, and a manual scheduler holds the close
 * until 5000 ms later, even when the overlay that fired the sound has already been deleted. A
 * fixed clock makes the alias known in advance.
 */
#include <QtTest>

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

#include "effects/lightning_effect.h"
#include "effects/thunder.h"
#include "fakes/fake_sound_player.h"
#include "fakes/manual_scheduler.h"

using nimbrel::FakeSoundPlayer;
using nimbrel::Thunder;

class TestThunder : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    FakeSoundPlayer _player;
    std::unique_ptr<ManualScheduler> _scheduler;

    Thunder thunder(const QString& file)
    {
        // The clock gives 1700000000.1239 s; the alias uses whole milliseconds, hence
        // "sfx_1700000000123".
        return Thunder{&_player, file, _scheduler.get(), [] { return 1700000000.1239; }};
    }

    QString sound_file()
    {
        const QString path = _dir.filePath("yx.mp3");
        QFile file(path);
        // Three bytes are enough for the sound to exist as a regular file.
        file.open(QIODevice::WriteOnly);
        file.write("ID3");
        return path;
    }

private Q_SLOTS:
    void init()
    {
        _player.commands.clear();
        // A fresh scheduler for each test, so no pending close carries over from an earlier one.
        _scheduler = std::make_unique<ManualScheduler>();
    }

    void no_file_no_sound_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("missing") << "yx.mp3";
        QTest::addRow("a folder of that name") << "folder";
        QTest::addRow("no name") << "";
    }
    void no_file_no_sound()
    {
        QFETCH(QString, name);
        // The folder is made every time so that the "folder" row names a directory, not a file.
        QDir(_dir.path()).mkdir("folder");
        nimbrel::_play_sfx(thunder(name.isEmpty() ? QString() : _dir.filePath(name)));
        QVERIFY(_player.commands.empty());
        QCOMPARE(_scheduler->pending(), size_t(0));
    }

    // Open and play at once under one alias, the close 5000 ms later.
    void three_commands_under_one_alias()
    {
        const QString file = sound_file();
        nimbrel::_play_sfx(thunder(file));
        const std::string alias = "sfx_1700000000123";
        // The player is expected to get the absolute path with native separators.
        const std::string path = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()).toStdString();
        QCOMPARE(_player.commands, (std::vector<std::string>{"open " + path + " as " + alias,
                                                             "play " + alias}));
        // Nothing more at 4999 ms; the close comes at exactly 5000 ms.
        _scheduler->advance_to(4999);
        QCOMPARE(_player.commands.size(), size_t(2));
        _scheduler->advance_to(5000);
        QCOMPARE(_player.commands.back(), "close " + alias);
        QCOMPARE(_player.commands.size(), size_t(3));
    }

    // The effect fires the sound, and the sound's close comes even after the overlay is gone.
    void the_close_outlives_the_effect()
    {
        QPointer<nimbrel::LightningEffect> effect =
            new nimbrel::LightningEffect(thunder(sound_file()), nimbrel::RandomSource(1));
        effect->fire();
        QCOMPARE(_player.commands.size(), size_t(2));
        effect->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(effect.isNull());
        // The scheduler still runs the close after the effect is deleted.
        _scheduler->advance_to(5000);
        QCOMPARE(_player.commands.back(), std::string("close sfx_1700000000123"));
    }
};

QTEST_MAIN(TestThunder)
#include "test_thunder.moc"
