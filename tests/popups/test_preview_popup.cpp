#include <QtTest>

#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>

#include "base/single_shot_timer.h"
#include "fakes/manual_scheduler.h"
#include "popups/md_to_html.h"
#include "popups/preview_placement.h"
#include "popups/preview_popup.h"
#include "ui/style.h"

using nimbrel::preview_position;

namespace {

const QPoint ANCHOR(300, 100);
const int PANEL_H = 500;

QRect primary_screen()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// What the label holds for a text rendered from Markdown.
QString rich(const QString& text)
{
    return nimbrel::md_to_label_html(text);
}

void send(QWidget& widget, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(&widget, &event);
}

// A side panel on a hand-driven scheduler, with its signals recorded.
struct Fixture {
    Fixture() : popup(&scheduler), saved(&popup, &PreviewPopup::content_saved),
                copied(&popup, &PreviewPopup::copy_requested)
    {
    }

    // Shows `pid` and lets the show delay run out and the animations end.
    void show_shown(const QString& pid, const QString& text = QStringLiteral("text"))
    {
        popup.show_beside(text, ANCHOR, PANEL_H, pid);
        scheduler.advance_to(scheduler.now + PreviewPopup::SHOW_DELAY_MS);
        finish_animations();
    }

    void finish_animations()
    {
        popup._slide_anim->setCurrentTime(popup._slide_anim->duration());
        popup._opacity_anim->setCurrentTime(popup._opacity_anim->duration());
    }

    void at(int ms) { scheduler.advance_to(ms); }

    ManualScheduler scheduler;
    PreviewPopup popup;
    QSignalSpy saved;
    QSignalSpy copied;
};

}  // namespace

class TestPreviewPopup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placement_data()
    {
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<int>("panel_height");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1920, 1080);
        QTest::addRow("right of the panel") << QPoint(700, 200) << 680 << screen << QPoint(706, 200);
        // 1513 + 6 + 400 = 1919, the last column: still fits.
        QTest::addRow("just fits at the right edge")
            << QPoint(1513, 200) << 680 << screen << QPoint(1519, 200);
        QTest::addRow("right screen edge: anchor x - 812")
            << QPoint(1514, 200) << 680 << screen << QPoint(702, 200);
        QTest::addRow("top clamped") << QPoint(700, -40) << 680 << screen << QPoint(706, 0);
        // The last row is 1079: 1079 - 680 = 399.
        QTest::addRow("bottom clamped") << QPoint(700, 600) << 680 << screen << QPoint(706, 399);
        QTest::addRow("taller than the screen: the top wins")
            << QPoint(700, 100) << 1200 << screen << QPoint(706, 0);
        const QRect offset(-1280, 200, 1280, 1024);
        QTest::addRow("screen not at the origin, both clamps")
            << QPoint(-10, 100) << 680 << offset << QPoint(-822, 200);
        QTest::addRow("screen not at the origin, bottom")
            << QPoint(-900, 900) << 680 << offset << QPoint(-894, 543);
        // A monitor too narrow for either side (a panel at twice the scale): held on it, over
        // the panel, rather than crossing onto the monitor beside it.
        QTest::addRow("held on a narrow monitor")
            << QPoint(620, 10) << 356 << QRect(0, 0, 640, 400) << QPoint(0, 10);
        QTest::addRow("held on a narrow second monitor")
            << QPoint(1900, 10) << 356 << QRect(1280, 0, 640, 400) << QPoint(1280, 10);
    }

    void placement()
    {
        QFETCH(QPoint, anchor);
        QFETCH(int, panel_height);
        QFETCH(QRect, screen);
        QFETCH(QPoint, expected);
        QCOMPARE(preview_position(anchor, PreviewPopup::WIDTH, panel_height, screen), expected);
    }

    void window_kind()
    {
        ManualScheduler scheduler;
        PreviewPopup popup(&scheduler);
        QVERIFY(popup.windowFlags() & Qt::ToolTip);
        QVERIFY(popup.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(popup.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(popup.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(!popup.parent());
        QCOMPARE(popup.width(), PreviewPopup::WIDTH);
        QVERIFY(!popup.isVisible());
    }

    // Waiting, then the slide-in from 35 px to the left with the fade from 0 to 1.
    void slides_in_after_the_show_delay()
    {
        Fixture f;
        f.popup.show_beside(QStringLiteral("text"), ANCHOR, PANEL_H, QStringLiteral("a"));
        const QPoint target = preview_position(ANCHOR, PreviewPopup::WIDTH, PANEL_H, primary_screen());
        QCOMPARE(f.popup._target_pos, target);
        QCOMPARE(f.popup.height(), PANEL_H);
        QCOMPARE(f.popup.label->width(), PreviewPopup::LABEL_WIDTH);
        f.at(249);
        QVERIFY(!f.popup.isVisible());

        f.at(250);
        QVERIFY(f.popup.isVisible());
        QCOMPARE(f.popup.pos(), target - QPoint(35, 0));
        QCOMPARE(f.popup.windowOpacity(), 0.0);
        QCOMPARE(f.popup._slide_anim->state(), QAbstractAnimation::Running);
        QCOMPARE(f.popup._slide_anim->duration(), 320);
        QCOMPARE(f.popup._slide_anim->easingCurve().type(), QEasingCurve::InOutCubic);
        QCOMPARE(f.popup._opacity_anim->duration(), 250);
        QCOMPARE(f.popup._opacity_anim->easingCurve().type(), QEasingCurve::OutCubic);

        f.finish_animations();
        QCOMPARE(f.popup.pos(), target);
        QCOMPARE(f.popup.windowOpacity(), 1.0);
        QVERIFY(!f.popup._hide_timer->is_active());
    }

    void leaving_preview_within_the_show_delay_shows_nothing()
    {
        Fixture f;
        f.popup.show_beside(QStringLiteral("text"), ANCHOR, PANEL_H, QStringLiteral("a"));
        f.at(200);
        f.popup.schedule_hide();
        f.at(2000);
        QVERIFY(!f.popup.isVisible());
        QCOMPARE(f.scheduler.pending(), std::size_t(0));
    }

    // The card already shown: a pending hide is cancelled and nothing is replayed.
    void same_prompt_again_cancels_the_hide()
    {
        Fixture f;
        f.show_shown(QStringLiteral("a"));
        const QPoint pos = f.popup.pos();
        f.popup.schedule_hide();
        f.at(f.scheduler.now + 300);

        f.popup.show_beside(QStringLiteral("other text"), ANCHOR, PANEL_H, QStringLiteral("a"));
        f.at(f.scheduler.now + 2000);
        QVERIFY(f.popup.isVisible());
        QCOMPARE(f.popup.pos(), pos);
        QCOMPARE(f.popup._slide_anim->state(), QAbstractAnimation::Stopped);
        QCOMPARE(f.popup._raw_text, QStringLiteral("text"));
    }

    // ...and an edit in progress stays as it is.
    void same_prompt_again_keeps_the_edit()
    {
        Fixture f;
        f.show_shown(QStringLiteral("a"));
        f.popup._enter_edit();
        f.popup._editor->setPlainText(QStringLiteral("draft"));
        f.popup.show_beside(QStringLiteral("text"), ANCHOR, PANEL_H, QStringLiteral("a"));
        QVERIFY(f.popup._editing);
        QCOMPARE(f.popup._editor->toPlainText(), QStringLiteral("draft"));
        QVERIFY(!f.popup._show_delay->is_active());
    }

    // Another card: hidden at once, the unsaved edit is gone, back 250 ms later.
    void another_prompt_hides_at_once_and_slides_in_again()
    {
        Fixture f;
        f.show_shown(QStringLiteral("a"), QStringLiteral("first"));
        f.popup._enter_edit();
        f.popup._editor->setPlainText(QStringLiteral("unsaved"));
        const int t = f.scheduler.now;

        f.popup.show_beside(QStringLiteral("second"), ANCHOR, PANEL_H, QStringLiteral("b"));
        QVERIFY(!f.popup.isVisible());
        QVERIFY(!f.popup._editing);
        QCOMPARE(f.popup._current_pid, std::optional<QString>(QStringLiteral("b")));
        QCOMPARE(f.popup.label->text(), rich(QStringLiteral("second")));
        f.at(t + 249);
        QVERIFY(!f.popup.isVisible());
        f.at(t + 250);
        QVERIFY(f.popup.isVisible());
        QCOMPARE(f.popup._slide_anim->state(), QAbstractAnimation::Running);

        f.popup._enter_edit();
        QCOMPARE(f.popup._editor->toPlainText(), QStringLiteral("second"));
        QCOMPARE(f.saved.count(), 0);
    }

    // Leave starts the 400 ms hide timer; entering the window stops it.
    void hide_timer_paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("visible_at_end");
        QTest::addRow("leave hides after 400 ms") << "leave" << false;
        QTest::addRow("schedule_hide hides after 400 ms") << "schedule" << false;
        QTest::addRow("entering within 400 ms keeps it") << "schedule enter" << true;
        QTest::addRow("leaving again hides") << "schedule enter leave" << false;
    }

    void hide_timer_paths()
    {
        QFETCH(QString, path);
        QFETCH(bool, visible_at_end);
        Fixture f;
        f.show_shown(QStringLiteral("a"));
        for (const QString& step : path.split(QLatin1Char(' '))) {
            if (step == QLatin1String("leave"))
                send(f.popup, QEvent::Leave);
            else if (step == QLatin1String("enter"))
                send(f.popup, QEvent::Enter);
            else
                f.popup.schedule_hide();
            f.at(f.scheduler.now + 300);
        }
        f.at(f.scheduler.now + 99);
        QVERIFY(f.popup.isVisible());
        f.at(f.scheduler.now + 1);
        QCOMPARE(f.popup.isVisible(), visible_at_end);
        if (!visible_at_end)
            QCOMPARE(f.popup.windowOpacity(), 1.0);
    }

    // Hidden while it was still fading in: the next show starts from nothing again.
    void hide_during_the_slide_in_stops_the_animations()
    {
        Fixture f;
        f.popup.show_beside(QStringLiteral("text"), ANCHOR, PANEL_H, QStringLiteral("a"));
        f.at(250);
        f.popup.schedule_hide();
        f.at(650);
        QVERIFY(!f.popup.isVisible());
        QCOMPARE(f.popup._slide_anim->state(), QAbstractAnimation::Stopped);
        QCOMPARE(f.popup._opacity_anim->state(), QAbstractAnimation::Stopped);
        QCOMPARE(f.popup.windowOpacity(), 1.0);
    }

    // While editing nothing hides it by its own timers; afterwards leaving hides it again.
    void editing_never_hides()
    {
        Fixture f;
        f.show_shown(QStringLiteral("a"));
        send(f.popup, QEvent::Leave);
        f.at(f.scheduler.now + 100);
        f.popup._edit_btn->click();
        QVERIFY(f.popup._editing);
        QVERIFY(!f.popup._hide_timer->is_active());
        QCOMPARE(f.popup._edit_btn->text(), QStringLiteral("编辑中…"));
        QVERIFY(!f.popup._edit_btn->isEnabled());
        QVERIFY(f.popup._scroll->isHidden());
        QVERIFY(!f.popup._edit_frame->isHidden());
        QCOMPARE(f.popup._editor->toPlainText(), QStringLiteral("text"));

        for (int i = 0; i < 3; ++i) {
            send(f.popup, QEvent::Leave);
            f.popup.schedule_hide();
            f.at(f.scheduler.now + 1000);
            send(f.popup, QEvent::Enter);
        }
        f.popup._do_hide();
        QVERIFY(f.popup.isVisible());

        f.popup._cancel_btn->click();
        QVERIFY(!f.popup._editing);
        QCOMPARE(f.popup._edit_btn->text(), QStringLiteral("编辑"));
        QVERIFY(f.popup._edit_btn->isEnabled());
        QVERIFY(f.popup._edit_frame->isHidden());
        QVERIFY(!f.popup._scroll->isHidden());
        f.at(f.scheduler.now + 1000);
        QVERIFY(f.popup.isVisible());  // cancelling alone does not hide
        send(f.popup, QEvent::Leave);
        f.at(f.scheduler.now + 400);
        QVERIFY(!f.popup.isVisible());
    }

    // A tool-tip window takes keys only as the active window: editing takes the activation and
    // hands it back to the window that had it.
    void editing_takes_and_returns_the_activation()
    {
        Fixture f;
        QWidget panel;
        panel.show();
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        f.show_shown(QStringLiteral("a"));
        QVERIFY(panel.isActiveWindow());

        QSignalSpy lost(&f.popup, &PreviewPopup::activation_lost);
        f.popup._edit_btn->click();
        QVERIFY(QTest::qWaitForWindowActive(&f.popup));
        QVERIFY(f.popup._editor->hasFocus());
        QCOMPARE(lost.count(), 0);

        f.popup._save_btn->click();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QVERIFY(lost.count() >= 1);
    }

    void save_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<QString>("shown");
        QTest::addRow("trimmed") << "  text  " << true << "text";
        QTest::addRow("inner lines kept") << "\n  a\n\n b \n" << true << "a\n\n b";
        QTest::addRow("ideographic spaces trimmed") << "\u3000x\u3000" << true << "x";
        QTest::addRow("blanks change nothing") << " \n\t \u3000" << false << "old";
        QTest::addRow("empty changes nothing") << "" << false << "old";
    }

    void save()
    {
        QFETCH(QString, typed);
        QFETCH(bool, emitted);
        QFETCH(QString, shown);
        Fixture f;
        f.popup.set_markdown_enabled(false);
        f.show_shown(QStringLiteral("p1"), QStringLiteral("old"));
        f.popup._enter_edit();
        f.popup._editor->setPlainText(typed);
        f.popup._save_btn->click();

        QCOMPARE(f.saved.count(), emitted ? 1 : 0);
        if (emitted)
            QCOMPARE(f.saved.first(), (QList<QVariant>{QStringLiteral("p1"), shown}));
        QCOMPARE(f.popup._raw_text, shown);
        QCOMPARE(f.popup.label->text(), shown);
        QVERIFY(!f.popup._editing);
        QVERIFY(f.popup.isVisible());
        QVERIFY(!f.popup._scroll->isHidden());
    }

    // Shown without a prompt id, a save or "复制" has nobody to report to.
    void no_prompt_id_emits_nothing()
    {
        Fixture f;
        f.show_shown(QString());
        f.popup.show_beside(QStringLiteral("x"), ANCHOR, PANEL_H);
        f.popup._enter_edit();
        f.popup._editor->setPlainText(QStringLiteral("new"));
        f.popup._do_save();
        f.popup._copy_btn->click();
        QCOMPARE(f.saved.count(), 0);
        QCOMPARE(f.copied.count(), 0);
        QVERIFY(!f.popup._editing);
    }

    void copy_emits_the_prompt_id_and_stays()
    {
        Fixture f;
        f.show_shown(QStringLiteral("p7"));
        f.popup._copy_btn->click();
        QCOMPARE(f.copied.count(), 1);
        QCOMPARE(f.copied.first().first().toString(), QStringLiteral("p7"));
        QVERIFY(f.popup.isVisible());
    }

    void markdown_setting_data()
    {
        QTest::addColumn<int>("setting");  // -1: never set
        QTest::addColumn<Qt::TextFormat>("format");
        QTest::addColumn<QString>("shown");
        const QString bold = rich(QStringLiteral("**x**"));
        QTest::addRow("never set renders") << -1 << Qt::RichText << bold;
        QTest::addRow("on renders") << 1 << Qt::RichText << bold;
        QTest::addRow("off shows the asterisks") << 0 << Qt::PlainText << QStringLiteral("**x**");
    }

    void markdown_setting()
    {
        QFETCH(int, setting);
        QFETCH(Qt::TextFormat, format);
        QFETCH(QString, shown);
        Fixture f;
        if (setting >= 0)
            f.popup.set_markdown_enabled(setting == 1);
        f.show_shown(QStringLiteral("a"), QStringLiteral("**x**"));
        QCOMPARE(f.popup.label->textFormat(), format);
        QCOMPARE(f.popup.label->text(), shown);
        QCOMPARE(f.popup.label->text().contains(QStringLiteral("<b>x</b>")),
                 format == Qt::RichText);

        // A save renders the same way.
        f.popup._enter_edit();
        f.popup._editor->setPlainText(QStringLiteral(" **x** "));
        f.popup._do_save();
        QCOMPARE(f.popup.label->textFormat(), format);
        QCOMPARE(f.popup.label->text(), shown);
    }

    // Qt's rich text draws neither a rule's border nor a block's: the label shows the rule as a
    // 1 px line and the code block in a 1 px frame, both in the border colour, across the text.
    void rules_and_code_frames_are_drawn()
    {
        Fixture f;
        f.show_shown(QStringLiteral("a"),
                     QStringLiteral("上面\n---\n下面\n```\nint x = 1;\n```\n结尾"));
        const QImage shot = f.popup.label->grab().toImage();
        const QRgb border = QColor(QLatin1String(nimbrel::palette::border)).rgb();
        const int text_w = PreviewPopup::LABEL_WIDTH - 2 * 16;
        QList<int> rows;  // rows that are a line of the border colour nearly across the text
        for (int y = 0; y < shot.height(); ++y) {
            int n = 0;
            for (int x = 0; x < shot.width(); ++x)
                n += shot.pixel(x, y) == border;
            if (n >= text_w * 9 / 10)
                rows << y;
        }
        QList<int> columns;  // the frame's sides
        for (int x = 0; x < shot.width(); ++x) {
            int n = 0;
            for (int y = 0; y < shot.height(); ++y)
                n += shot.pixel(x, y) == border;
            if (n >= 20)
                columns << x;
        }
        // The rule, then the frame's top and bottom, each one pixel thick; the frame's two
        // sides at the ends of the text's width.
        QCOMPARE(rows.size(), 3);
        QVERIFY2(rows[1] - rows[0] > 10 && rows[2] - rows[1] > 20, qPrintable(QString::number(rows[1])));
        QCOMPARE(columns.size(), 2);
        QVERIFY(columns[1] - columns[0] >= text_w * 9 / 10);
    }

    // Every line of every block is spaced at the label's line height, 1.6 times the font's: the
    // wrapped lines of the second and the third block as much as those of the first.
    void every_line_has_the_line_height()
    {
        Fixture f;
        const QString paragraph = QStringLiteral("Hello World ").repeated(12).trimmed();
        f.show_shown(QStringLiteral("a"), QStringLiteral("Hello\n%1\n- %1").arg(paragraph));
        f.popup.label->ensurePolished();
        // (A line is as high as the font's line spacing: its height with its leading.)
        const qreal expected = 1.6 * QFontMetricsF(f.popup.label->font()).lineSpacing();
        const QImage shot = f.popup.label->grab().toImage();
        QList<int> tops;  // the first row of each line of text
        bool previous = false;
        for (int y = 0; y < shot.height(); ++y) {
            bool dark = false;
            for (int x = 0; x < shot.width() && !dark; ++x)
                dark = qAlpha(shot.pixel(x, y)) > 128 && qGray(shot.pixel(x, y)) < 100;
            if (dark && !previous)
                tops << y;
            previous = dark;
        }
        // One line, then the paragraph and the item, wrapped alike into three lines or more.
        QVERIFY2(tops.size() >= 7 && tops.size() % 2 == 1, qPrintable(QString::number(tops.size())));
        const int wrapped = (tops.size() - 1) / 2;
        for (int block = 0; block < 2; ++block) {
            for (int line = 1; line < wrapped; ++line) {
                const int at = 1 + block * wrapped + line;
                const int spacing = tops[at] - tops[at - 1];
                QVERIFY2(qAbs(spacing - expected) <= 1.0,
                         qPrintable(QStringLiteral("block %1, line %2: %3 px apart, not %4")
                                        .arg(block + 2).arg(line + 1).arg(spacing).arg(expected)));
            }
        }
    }

    // Prompt text with markup is never taken as HTML when shown plain.
    void plain_text_is_not_markup()
    {
        Fixture f;
        f.popup.set_markdown_enabled(false);
        f.show_shown(QStringLiteral("a"), QStringLiteral("<b>not bold</b>"));
        QCOMPARE(f.popup.label->textFormat(), Qt::PlainText);
    }

    // The panel hiding while the slide-in is pending must not leave the side panel to appear
    // on its own.
    void hide_now_cancels_a_pending_show()
    {
        Fixture f;
        f.popup.show_beside(QStringLiteral("text"), ANCHOR, PANEL_H, QStringLiteral("a"));
        f.at(100);
        f.popup.hide_now();
        f.at(1000);
        QVERIFY(!f.popup.isVisible());

        // A plain hide while editing keeps edit mode for the next show to end.
        f.show_shown(QStringLiteral("a"));
        f.popup._enter_edit();
        f.popup.hide_now();
        QVERIFY(!f.popup.isVisible());
        QVERIFY(f.popup._editing);
        f.popup.show_beside(QStringLiteral("text"), ANCHOR, PANEL_H, QStringLiteral("a"));
        QVERIFY(!f.popup._editing);
    }
};

QTEST_MAIN(TestPreviewPopup)
#include "test_preview_popup.moc"
