/*
 * Drives the panel's restore, import and export commands end to end on a PanelFixture. Each modal
 * dialog is answered by a modal_driver callback that is registered before the command that opens
 * it. The tests check what each dialog showed, and check that the ignore-deactivate flag was set
 * while the dialog was up and cleared afterwards. They also check the resulting toast and the
 * library written to disk. Files fed to import or written by export live in a temporary folder
 * owned by the test object, and cleanup closes toasts between test functions.
 */
#include <QtTest>

#include <QDate>
#include <QFileDialog>

#include <QListWidget>
#include <QPushButton>

#include "base/exception_description.h"
#include "dialogs/restore_dialog.h"
#include "ui/toast.h"
#include "dialogs/modal_driver.h"
#include "panel/panel_fixture.h"

namespace {

// The text of the newest toast still open, or an empty string.
QString last_toast()
{
    // Reads the static list of open toasts and treats its last entry as the newest.
    return Toast::_active_toasts.isEmpty() ? QString() : Toast::_active_toasts.last()->label->text();
}

}  // namespace

class TestBackupCommands : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object, so files stay between test functions; backup_file rewrites
    // the same in.md each time.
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
        // Captures the fixture and Seen by reference; this holds because the command opens the
        // dialog synchronously within the same test.
        modal_driver::when_shown<QFileDialog>([&f, file, &seen](QFileDialog* dialog) {
            seen.title = dialog->windowTitle();
            seen.filters = dialog->nameFilters();
            // value(0) yields an empty string when the dialog preselects nothing, so suggested is
            // then empty instead of failing.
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
        // A fixed name opened with Truncate, so each call replaces whatever the previous call
        // wrote.
        const QString path = _files.filePath(QStringLiteral("in.md"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

    // Answers the confirmation card that "恢复" opens over the restore dialog.
    static void answer_confirmation(const QString& button, QString* title, int attempts = 400)
    {
        modal_driver::when_shown<CardDialog>([=](CardDialog* dialog) {
            if (qobject_cast<RestoreDialog*>(dialog)) {
                if (attempts > 0)
                    answer_confirmation(button, title, attempts - 1);
                return;
            }
            *title = dialog->title_label()->text();
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == button)
                    b->click();
        });
    }

private Q_SLOTS:
    // QtTest runs this after every test function and data row, so a toast from one row cannot show
    // up in the next row's last_toast or toast_texts.
    void cleanup() { close_toasts(); }

    void restore_data()
    {
        // Two rows: "替换" confirms the replacement and "取消" declines it.
        QTest::addColumn<QString>("answer");
        QTest::newRow("replaced") << "替换";
        QTest::newRow("not confirmed") << "取消";
    }
    // "恢复备份…" lists the readable copies, asks once more, then replaces the library and shows
    // it; a category that the copy lacks is no longer the shown one.
    void restore()
    {
        QFETCH(QString, answer);
        PanelFixture f({"A", "B"}, {PanelFixture::record("p1", "one", "B")});
        // The copy taken here still holds category B and prompt p1; these are what a confirmed
        // restore must bring back.
        QVERIFY(f.dm->delete_category("B"));  // keeps a copy first
        QVERIFY(f.dm->add_category("C"));
        const QString backups = QString::fromStdString(f.dm->backup_folder());
        // A file in the backup folder holding unterminated JSON; it must be left out of the list,
        // which is why exactly one row is expected.
        QFile damaged(QDir(backups).filePath(QStringLiteral("data-20990101-000000-daily.json")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("{\"prompts\": [");
        damaged.close();
        // C exists only in the current library and not in the copy, so a confirmed restore must
        // stop showing it.
        f.p->active_cat() = QStringLiteral("C");
        // Snapshot for the "取消" row, where disk must stay exactly as it was.
        const auto before = f.on_disk();

        QStringList rows;
        int preselected = -1;
        bool ignoring = false;
        QString confirm_title;
        // Registered before _restore_backup, which shows the dialog modally and is then driven
        // entirely by this callback.
        modal_driver::when_shown<RestoreDialog>([&](RestoreDialog* dialog) {
            ignoring = f.p->_ignore_deactivate();
            for (int i = 0; i < dialog->list()->count(); ++i)
                rows << dialog->list()->item(i)->text();
            preselected = dialog->list()->currentRow();
            // The confirmation answer is registered before the restore click because that click
            // opens the card.
            answer_confirmation(answer, &confirm_title);
            dialog->restore_button()->click();
            // After a declined confirmation the restore dialog can still be open; rejecting it
            // lets _restore_backup return.
            if (dialog->isVisible())
                dialog->reject();
        });
        f.panel->_restore_backup();
        QVERIFY(ignoring);
        QVERIFY(!f.p->_ignore_deactivate());
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows[0].endsWith(QStringLiteral("1 条提示词")), qPrintable(rows[0]));
        QCOMPARE(preselected, 0);  // the newest
        QCOMPARE(confirm_title, QStringLiteral("替换当前的提示词库？"));
        f.settle();
        if (answer == QStringLiteral("取消")) {
            QCOMPARE(f.on_disk(), before);
            QCOMPARE(f.p->active_cat(), std::optional<QString>(QStringLiteral("C")));
            QVERIFY(toast_texts().isEmpty());
            return;
        }
        // A and B come from the copy written when B was deleted, not from the library that held C.
        QCOMPARE(f.on_disk()["categories"], PanelFixture::Json({"A", "B"}));
        QCOMPARE(f.row_names(), (QStringList{"全部", "A", "B"}));
        // The shown category C is absent from the restored library, so the panel falls back to no
        // category, listed as "全部".
        QVERIFY(!f.p->active_cat());
        QCOMPARE(toast_texts(), QStringList{"已恢复备份"});
        // The library before the restore is now a copy of its own.
        const auto copies = f.dm->backup_copies();
        // Two copies: the one from delete_category and the one written just before the restore,
        // which is listed first; the damaged file is not counted.
        QCOMPARE(copies.size(), std::size_t(2));
        QVERIFY(QString::fromStdString(copies[0].path).contains(QLatin1String("before-restore")));
    }

    void import_adds_rebuilds_and_counts()
    {
        PanelFixture f({"A", "B"});
        Seen seen;
        // The heading "# 新" names a category and each "##" heading starts a prompt, so two prompts
        // are imported; the category row checked below proves the sidebar was rebuilt.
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
        // The same Seen is reused, so after both calls it holds what the export dialog saw.
        answer_file_dialog(f, QString(), seen);
        f.p->_import();
        answer_file_dialog(f, QString(), seen);
        f.p->_export();
        QVERIFY(seen.ignoring);
        QVERIFY(!f.p->_ignore_deactivate());
        QCOMPARE(last_toast(), QString());
        // Both dialogs were cancelled, so no prompt was added.
        QCOMPARE(f.dm->prompts.size(), std::size_t(0));
    }

    // The failure goes on to the crash capture; the panel may hide again and shows no toast.
    void failed_import_clears_the_flag()
    {
        PanelFixture f({"A"});
        Seen seen;
        // The bytes after the heading are not valid UTF-8, so reading the file fails and the error
        // propagates out of _import.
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
        // The suggested name is a fixed prefix, today's date as yyyyMMdd and ".md".
        QCOMPARE(seen.suggested, QStringLiteral("Nimbrel提示词备份") +
                                     QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                     QStringLiteral(".md"));
        QVERIFY(seen.ignoring);
        QVERIFY(!f.p->_ignore_deactivate());
        QCOMPARE(last_toast(), QStringLiteral("导出成功"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The expected layout: "# " plus the category, then "## " plus the name, two spaces and
        // each tag in backticks, then the content, with blank lines in between.
        QVERIFY(file.readAll().startsWith("# A\n\n## Alpha  `t1`\n\nAlpha text\n\n"));
    }
};

QTEST_MAIN(TestBackupCommands)
#include "test_backup_commands.moc"
