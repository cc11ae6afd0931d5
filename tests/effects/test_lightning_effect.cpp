/*
 * Tests the lightning overlay. It checks the bolt shapes drawn from a seeded random source and
 * firing over the primary screen. It checks the timer-driven flicker and fade that end by closing
 * the window, and the pixels painted for the white wash and the strokes, with and without a
 * compositor. Effects use a Thunder whose player is a recording fake and whose sound path is
 * empty. The tests set and read the effect's underscored members (_gen_bolt, _bolts, _timer,
 * _step, _alpha, _tick) to drive ticks by hand. frame() renders into an offscreen image, and
 * cleanup restores the translucency probe that a test may replace.
 */
#include <QtTest>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <set>

#include "effects/lightning_effect.h"
#include "fakes/fake_sound_player.h"
#include "ui/translucency.h"

namespace nimbrel {

namespace {

// Each seed gives a different random source; over 400 of them, the tall cases must show every
// branch count and branch length.
constexpr int SEEDS = 400;

void run_deferred_deletes()
{
    // The effect is deleted on close, and close only posts a deferred delete; sending that event
    // runs the deletion, so a QPointer can be checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QColor pixel(const QImage& image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

// Equal but for the rounding of blending at low alpha.
bool close_to(const QColor& a, const QColor& b)
{
    // A tolerance of 3 on each colour channel and 1 on alpha.
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3 && std::abs(a.alpha() - b.alpha()) <= 1;
}

}  // namespace

// One recording player is shared by every effect the tests make.
class TestLightningEffect : public QObject {
    Q_OBJECT

    FakeSoundPlayer _player;

    LightningEffect* make_effect(std::uint64_t seed)
    {
        // An empty sound path plays nothing (TestThunder's no_file_no_sound checks that), and the
        // fixed seed makes the bolts repeat.
        return new LightningEffect(Thunder{&_player, QString(), nullptr, system_time}, RandomSource(seed));
    }

    // A fired effect whose timer the test drives by hand.
    LightningEffect* fired_effect(std::uint64_t seed)
    {
        LightningEffect* effect = make_effect(seed);
        effect->fire();
        // Stopping the timer freezes the first frame until the test calls _tick itself.
        effect->_timer->stop();
        return effect;
    }

    // The effect's frame at the given step and intensity, painted into a transparent image.
    static QImage frame(LightningEffect& effect, int step, int alpha)
    {
        effect._step = step;
        effect._alpha = alpha;
        // The image covers the whole widget, so pixel coordinates match widget coordinates.
        QImage image(effect.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // A masked widget renders its mask's bounding rectangle to the target offset.
        effect.render(&image, effect.mask().boundingRect().topLeft());
        return image;
    }

private Q_SLOTS:
    void cleanup() { set_translucency_probe({}); }

    void bolts_span_the_screen_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addRow("1000 wide") << 1000 << 800;
        QTest::addRow("narrow and tall") << 300 << 1400;
        // At most two segments of at least 30: never more than three points, so no branches.
        QTest::addRow("short, never branched") << 1000 << 60;
        // 100 high allows a fourth point, so branches appear only for some seeds.
        QTest::addRow("short, sometimes branched") << 1000 << 100;
    }
    void bolts_span_the_screen()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        std::set<int> branch_counts;
        std::set<int> branch_lengths;
        for (int seed = 0; seed < SEEDS; ++seed) {
            std::unique_ptr<LightningEffect> effect(make_effect(seed));
            const LightningEffect::Bolt bolt = effect->_gen_bolt(width, height);
            const QVector<QPointF>& main = bolt.main;
            QVERIFY(main.size() >= 2);
            const double first_x = main.front().x();
            QCOMPARE(first_x, std::floor(first_x));
            // The start is a whole number within 15% to 85% of the width: for 1000 wide, 150 to
            // 850.
            QVERIFY(first_x >= int(width * 0.15) && first_x <= int(width * 0.85));
            QCOMPARE(main.front().y(), 0.0);
            for (int i = 1; i < main.size(); ++i) {
                // Every later point stays 20 px inside each side.
                QVERIFY2(main[i].x() >= 20 && main[i].x() <= width - 20, qPrintable(QString::number(main[i].x())));
                const double rise = main[i].y() - main[i - 1].y();
                // Each step goes down by up to 80 px and moves sideways by up to 60 px.
                QVERIFY(rise > 0 && rise <= 80);
                QVERIFY(std::abs(main[i].x() - main[i - 1].x()) <= 60);
            }
            // The last point lies exactly on the bottom edge.
            QCOMPARE(main.back().y(), double(height));
            if (main.size() <= 3) {
                QVERIFY(bolt.branches.isEmpty());
                continue;
            }
            QVERIFY(bolt.branches.size() >= 1 && bolt.branches.size() <= 3);
            branch_counts.insert(bolt.branches.size());
            for (const QVector<QPointF>& branch : bolt.branches) {
                QVERIFY(branch.size() >= 3 && branch.size() <= 6);
                branch_lengths.insert(branch.size());
                const int start = main.indexOf(branch.front());
                // A branch starts on a point of the main bolt, never on its first or last point.
                QVERIFY(start >= 1 && start <= main.size() - 2);
                // Each step goes 20 to 50 down and drifts one way: the drift (20 to 50) plus
                // up to 15 either side.
                double previous_dx = 0;
                for (int i = 1; i < branch.size(); ++i) {
                    const double dy = branch[i].y() - branch[i - 1].y();
                    const double dx = branch[i].x() - branch[i - 1].x();
                    QVERIFY(dy >= 20 && dy <= 50);
                    // From a drift of 20 to 50 and a jitter of ±15: 20 - 15 = 5, 50 + 15 = 65.
                    QVERIFY(std::abs(dx) >= 5 && std::abs(dx) <= 65);
                    if (i > 1) {
                        QVERIFY(dx * previous_dx > 0);
                        // Two steps share one drift, so they differ only by their jitters: at most
                        // 15 + 15 = 30.
                        QVERIFY(std::abs(dx - previous_dx) <= 30);
                    }
                    previous_dx = dx;
                }
            }
        }
        // Only on tall screens must every count and length turn up across the seeds.
        if (height >= 800) {
            QCOMPARE(branch_counts, (std::set<int>{1, 2, 3}));
            QCOMPARE(branch_lengths, (std::set<int>{3, 4, 5, 6}));
        }
    }

    void the_same_seed_draws_the_same_bolt()
    {
        std::unique_ptr<LightningEffect> a(make_effect(7));
        std::unique_ptr<LightningEffect> b(make_effect(7));
        const LightningEffect::Bolt first = a->_gen_bolt(1000, 800);
        const LightningEffect::Bolt second = b->_gen_bolt(1000, 800);
        QCOMPARE(first.main, second.main);
        QCOMPARE(first.branches, second.branches);
    }

    void fire_covers_the_primary_screen_with_two_to_four_bolts()
    {
        // The effect must take the geometry of the primary screen, so the test reads it first.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        std::set<int> counts;
        for (int seed = 0; seed < 60; ++seed) {
            QPointer<LightningEffect> effect = fired_effect(seed);
            QVERIFY(effect->isVisible());
            QCOMPARE(effect->geometry(), screen);
            // Over 60 seeds the bolt count must take each of 2, 3 and 4, and no other value.
            counts.insert(effect->_bolts.size());
            for (const LightningEffect::Bolt& bolt : effect->_bolts)
                QCOMPARE(bolt.main.back().y(), double(screen.height()));
            QCOMPARE(effect->_alpha, 255);
            QCOMPARE(effect->_step, 0);
            // The mask is empty in the see-through case; a probe that answers false cuts it to the
            // bolts, as the last test shows.
            QVERIFY(effect->mask().isEmpty());
            effect->close();
            run_deferred_deletes();
            QVERIFY(effect.isNull());
        }
        QCOMPARE(counts, (std::set<int>{2, 3, 4}));
    }

    void window_kind()
    {
        std::unique_ptr<LightningEffect> effect(make_effect(1));
        const Qt::WindowFlags flags = effect->windowFlags();
        QVERIFY(flags.testFlag(Qt::ToolTip));
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(effect->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(effect->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!effect->isVisible());
        // A top-level tool-tip window that shows nothing until fire() is called.
        QVERIFY(!effect->parent());
    }

    // 255 when shown, then 255, 180, 255, 210, 165, 120, 75, 30; the ninth tick closes it.
    void ticks_flicker_fade_and_close()
    {
        QPointer<LightningEffect> effect = make_effect(3);
        effect->fire();
        QVERIFY(effect->_timer->isActive());
        // The timer repeats every 25 ms until the effect closes.
        QCOMPARE(effect->_timer->interval(), 25);
        QVERIFY(!effect->_timer->isSingleShot());
        effect->_timer->stop();
        QList<int> seen;
        for (int tick = 1; tick <= 8; ++tick) {
            effect->_tick();
            QVERIFY(effect->isVisible());
            seen << effect->_alpha;
        }
        QCOMPARE(seen, (QList<int>{255, 180, 255, 210, 165, 120, 75, 30}));
        // The timer is kept aside because the ninth tick closes the effect and deletes it;
        // restarting the timer first shows that the tick also stops it.
        QTimer* timer = effect->_timer;
        timer->start();
        effect->_tick();
        QVERIFY(!timer->isActive());
        QVERIFY(!effect->isVisible());
        run_deferred_deletes();
        QVERIFY(effect.isNull());
    }

    void the_wash_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("wash");
        // The rows fit a wash of a third of the alpha on the first three frames (255 / 3 = 85, 180
        // / 3 = 60) and none from step 3 on.
        QTest::addRow("shown") << 0 << 255 << 85;
        QTest::addRow("first tick") << 1 << 255 << 85;
        QTest::addRow("second tick") << 2 << 180 << 60;
        QTest::addRow("third tick, bright again") << 3 << 255 << 0;
        QTest::addRow("fading") << 5 << 165 << 0;
    }
    void the_wash()
    {
        QFETCH(int, step);
        QFETCH(int, alpha);
        QFETCH(int, wash);
        std::unique_ptr<LightningEffect> effect(fired_effect(4));
        // With no bolts, only the wash is left to show.
        effect->_bolts.clear();
        const QImage image = frame(*effect, step, alpha);
        // Two corners and the centre stand for the whole screen.
        for (const QPoint& at : {QPoint(0, 0), QPoint(image.width() / 2, image.height() / 2),
                                 QPoint(image.width() - 1, image.height() - 1)}) {
            const QColor colour = pixel(image, at.x(), at.y());
            QCOMPARE(colour.alpha(), wash);
            if (wash)
                QCOMPARE(colour.rgb(), QColor(Qt::white).rgb());
        }
    }

    // A vertical bolt at x 100 with one branch at x 300: core, body and glow at their widths.
    void the_strokes_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<QColor>("expected");
        QTest::addRow("white core") << 100 << QColor(255, 255, 255, 255);
        QTest::addRow("body beside the core") << 102 << QColor(180, 200, 255, 255);
        QTest::addRow("glow beyond the body") << 105 << QColor(100, 140, 255, 63);
        QTest::addRow("nothing beyond the glow") << 110 << QColor(0, 0, 0, 0);
        QTest::addRow("branch body") << 300 << QColor(180, 200, 255, 255);
        QTest::addRow("branch glow") << 301 << QColor(100, 140, 255, 63);
        QTest::addRow("nothing beside the branch") << 303 << QColor(0, 0, 0, 0);
    }
    void the_strokes()
    {
        QFETCH(int, x);
        QFETCH(QColor, expected);
        std::unique_ptr<LightningEffect> effect(fired_effect(5));
        // The main bolt at x 100.5 is centred on pixel column 100; the branch at x 300 lies on a
        // pixel boundary, so its strokes are one pixel narrower on each side.
        effect->_bolts = {LightningEffect::Bolt{
            {QPointF(100.5, 0), QPointF(100.5, 100), QPointF(100.5, 200)},
            {{QPointF(300, 20), QPointF(300, 80), QPointF(300, 140)}}}};
        // Step 3 has no wash, so only the strokes show.
        const QImage image = frame(*effect, 3, 255);
        // Row 60 lies within both the main bolt (0 to 200) and the branch (20 to 140).
        const QColor colour = pixel(image, x, 60);
        // A fully transparent pixel is checked by its alpha only, since its colour carries
        // nothing.
        if (expected.alpha() == 0)
            QCOMPARE(colour.alpha(), 0);
        else
            QVERIFY2(close_to(colour, expected), qPrintable(colour.name(QColor::HexArgb)));
    }

    // Without a compositor nothing see-through may be left: the window is cut to the bolts'
    // bodies and everything inside is opaque, without the wash.
    void without_compositor_only_the_bolts_remain()
    {
        // The probe reports that no compositor is running.
        set_translucency_probe([] { return false; });
        std::unique_ptr<LightningEffect> effect(fired_effect(6));
        const QRegion mask = effect->mask();
        QVERIFY(!mask.isEmpty());
        for (const LightningEffect::Bolt& bolt : effect->_bolts) {
            // y is clamped to height - 1 because the last point lies on y = height, one row past
            // the window.
            for (const QPointF& point : bolt.main)
                QVERIFY(mask.contains(
                    QPoint(int(point.x()), std::min(int(point.y()), effect->height() - 1))));
        }
        // A corner away from the bolts is cut out, so no wash is left.
        QVERIFY(!mask.contains(QPoint(2, 2)));
        QVERIFY(effect->rect().contains(mask.boundingRect()));
        // Far less than the screen: the rest of the desktop stays in view.
        int area = 0;
        for (const QRect& r : mask)
            area += r.width() * r.height();
        // The mask covers less than a twentieth of the screen.
        QVERIFY(area < effect->width() * effect->height() / 20);
        const QImage image = frame(*effect, 0, 255);
        int checked = 0;
        for (const QRect& r : mask) {
            // Every third row of each mask rectangle is sampled, which keeps the loop short.
            for (int y = r.top(); y <= r.bottom(); y += 3) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    QCOMPARE(pixel(image, x, y).alpha(), 255);
                    ++checked;
                }
            }
        }
        // The count shows that the loops actually reached pixels.
        QVERIFY(checked > 100);
    }
};

}  // namespace nimbrel

QTEST_MAIN(nimbrel::TestLightningEffect)
#include "test_lightning_effect.moc"
