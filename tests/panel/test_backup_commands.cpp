#include <QtTest>

#include <QDate>
#include <QFileDialog>

#include "base/exception_description.h"
#include "ui/toast.h"
#include "dialogs/modal_driver.h"
#include "panel/panel_fixture.h"

namespace {

// The text of the newest toast still open, or an empty string.
QString last_toast()
{
    return Toast::_active_toasts.isEmpty() ? QString() : Toast::_active_toasts.last()->label->text();
}

}  // namespace

class TestBackupCommands : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _files;

    // Answers the next file dialog with `file` (cancels it when empty), noting what it showed
    // and whether the panel kept itself up meanwhile.
    struct Seen {
        QString title;
        QStringList filters;
        QString suggested;
        bool ignoring = false;
    };
    void answer_file_dialog(PanelFixture& f, const QString& file, Seen& seen)
    {
        modal_driver::when_shown<QFileDialog>([&f, file, &seen](QFileDialog* dialog) {
            seen.title = dialog->windowTitle();
            seen.filters = dialog->nameFilters();
            seen.suggested = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            seen.ignoring = f.p->_ignore_deactivate();
            if (file.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();  // checks the choice as the button does
        });
    }

    QString backup_file(const QByteArray& bytes)
    {
        const QString path = _files.filePath(QStringLiteral("in.md"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

private Q_SLOTS:
    void cleanup() { close_toasts(); }

    void import_adds_rebuilds_and_counts()
    {
        PanelFixture f({"A", "B"});
        Seen seen;
        answer_file_dialog(f, backup_file("# 新\n\n## One\n\n1\n\n## Two  `t`\n\n2\n"), seen);
        f.p->_import();
        QCOMPARE(seen.title, QStringLiteral("导入"));
        QCOMPARE(seen.filters, (QStringList{"Markdown (*.md)", "All (*)"}));
        QVERIFY(seen.ignoring);
        QVERIFY(!f.p->_ignore_deactivate());
        QCOMPARE(last_toast(), QStringLiteral("已导入 2 条"));
        QCOMPARE(f.on_disk()["prompts"].size(), std::size_t(2));
        f.settle();
        QVERIFY(f.row(QStringLiteral("新")));  // the sidebar was rebuilt
    }

    void cancelled_dialogs_do_nothing()
    {
        PanelFixture f({"A"});
        Seen seen;
        answer_file_dialog(f, QString(), seen);
        f.p->_import();
        answer_file_dialog(f, QString(), seen);
        f.p->_export();
        QVERIFY(seen.ignoring);
        QVERIFY(!f.p->_ignore_deactivate());
        QCOMPARE(last_toast(), QString());
        QCOMPARE(f.dm->prompts.size(), std::size_t(0));
    }

    // The failure goes on to the crash capture; the panel may hide again and shows no toast.
    void failed_import_clears_the_flag()
    {
        PanelFixture f({"A"});
        Seen seen;
        answer_file_dialog(f, backup_file("## A\n\xC0\xAF"), seen);
        QVERIFY_EXCEPTION_THROWN(f.p->_import(), nimbrel::Error);
        QVERIFY(seen.ignoring);
        QVERIFY(!f.p->_ignore_deactivate());
        QCOMPARE(last_toast(), QString());
        QCOMPARE(f.dm->prompts.size(), std::size_t(0));
    }

    void export_writes_the_backup()
    {
        PanelFixture f({"A"}, {PanelFixture::record("p1", "Alpha", "A")});
        Seen seen;
        const QString path = _files.filePath(QStringLiteral("out.md"));
        answer_file_dialog(f, path, seen);
        f.p->_export();
        QCOMPARE(seen.title, QStringLiteral("导出"));
        QCOMPARE(seen.filters, QStringList{"Markdown (*.md)"});
        QCOMPARE(seen.suggested, QStringLiteral("Nimbrel提示词备份") +
                                     QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                     QStringLiteral(".md"));
        QVERIFY(seen.ignoring);
        QVERIFY(!f.p->_ignore_deactivate());
        QCOMPARE(last_toast(), QStringLiteral("导出成功"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("# A\n\n## Alpha  `t1`\n\nAlpha text\n\n"));
    }
};

QTEST_MAIN(TestBackupCommands)
#include "test_backup_commands.moc"
