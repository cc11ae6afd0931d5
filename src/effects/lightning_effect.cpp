/*
 * Shows a brief lightning flash as a frameless, always-on-top overlay over the screen under the
 * pointer. fire() plays the thunder, generates two to four random bolts, shows the overlay and
 * starts a 25 ms timer; each _tick sets the alpha and repaints until the alpha reaches zero, when
 * the widget closes and deletes itself. paintEvent draws each bolt as layered glow, body and core
 * strokes. Without translucency the window is instead masked to the bolt shapes and painted
 * opaque.
 */
#include "effects/lightning_effect.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "ui/task_bar.h"
#include "ui/translucency.h"

namespace nimbrel {
namespace {

constexpr int TICK_MS = 25;
const QColor GLOW(100, 140, 255);
const QColor BODY(180, 200, 255);
const QColor CORE(255, 255, 255);

QColor with_alpha(QColor colour, int alpha)
{
    // Any int is accepted: values outside 0..255 are clamped.
    colour.setAlpha(std::clamp(alpha, 0, 255));
    return colour;
}

// Every pair of consecutive points as a line of its own, with round caps and joins.
void stroke(QPainter& painter, const QVector<QPointF>& points, qreal width, const QColor& colour)
{
    // A path of fewer than two points draws nothing.
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int i = 1; i < points.size(); ++i)
        painter.drawLine(points[i - 1], points[i]);
}

QRegion stroke_region(const QVector<QPointF>& points, qreal width)
{
    QPainterPath path;
    // No points gives an empty region, which adds nothing to the mask.
    if (points.isEmpty())
        return {};
    path.moveTo(points.front());
    for (int i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QRegion region;
    // The stroke's outline becomes fill polygons rounded to whole pixels, since QRegion works in
    // integer points; WindingFill keeps self-overlapping parts filled.
    for (const QPolygonF& polygon : stroker.createStroke(path).toFillPolygons())
        region += QRegion(polygon.toPolygon(), Qt::WindingFill);
    return region;
}

}  // namespace

LightningEffect::LightningEffect(Thunder thunder, RandomSource random)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      _thunder(std::move(thunder)),
      _random(random)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Ties the widget's life to close(): the close in _tick frees it, and the timer with it, as
    // the timer's parent.
    setAttribute(Qt::WA_DeleteOnClose);
    keep_off_task_bar(this);
}

void LightningEffect::fire()
{
    _play_sfx(_thunder);
    // Over the monitor the user is looking at: the one under the pointer.
    const QScreen* at = QGuiApplication::screenAt(QCursor::pos());
    // screenAt gives null when the pointer is over no screen; the primary screen is used then.
    if (!at)
        at = QGuiApplication::primaryScreen();
    const QRect screen = at->geometry();
    setGeometry(screen);
    const int count = _random.uniform_int(2, 4);
    _bolts.clear();
    for (int i = 0; i < count; ++i)
        _bolts.append(_gen_bolt(screen.width(), screen.height()));
    _alpha = 255;
    _step = 0;
    // Decided before show(), so the mask is in place for the first paint.
    _opaque = !translucency_available();
    if (_opaque)
        shape_to_bolts();
    show();
    _timer = new QTimer(this);
    connect(_timer, &QTimer::timeout, this, &LightningEffect::_tick);
    _timer->start(TICK_MS);
}

LightningEffect::Bolt LightningEffect::_gen_bolt(int w, int h)
{
    Bolt bolt;
    // The start keeps 15% of the width free on each side: a width of 1920 gives 288..1632.
    double x = _random.uniform_int(static_cast<int>(w * 0.15), static_cast<int>(w * 0.85));
    double y = 0;
    bolt.main.append(QPointF(x, y));
    // Each step goes down 30 to 80 px, the last clamped to h so the path ends at the bottom; x
    // wanders up to ±60 px but stays 20 px from either edge.
    while (y < h) {
        y = std::min(y + _random.uniform_real(30, 80), double(h));
        x = std::clamp(x + _random.uniform_real(-60, 60), 20.0, double(w - 20));
        bolt.main.append(QPointF(x, y));
    }
    // A branch starts at a point that is neither the first nor the last; with more than 3 points,
    // uniform_int(1, size − 2) has at least two to pick from.
    if (bolt.main.size() > 3) {
        const int branches = _random.uniform_int(1, 3);
        for (int b = 0; b < branches; ++b) {
            QPointF point = bolt.main[_random.uniform_int(1, bolt.main.size() - 2)];
            QVector<QPointF> branch{point};
            // One drift per branch sends it steadily left or right, 20 to 50 px per step plus ±15
            // px of jitter; branches are not clamped to the screen.
            const double drift = _random.sign() * _random.uniform_real(20, 50);
            const int steps = _random.uniform_int(2, 5);
            for (int s = 0; s < steps; ++s) {
                point.ry() += _random.uniform_real(20, 50);
                point.rx() += drift + _random.uniform_real(-15, 15);
                branch.append(point);
            }
            bolt.branches.append(branch);
        }
    }
    return bolt;
}

void LightningEffect::_tick()
{
    // Steps 1 and 3 are at 255 and step 2 at 180, a flicker; from step 4 the alpha drops 45 per
    // tick, 210, 165, 120, 75, 30, 0, so the overlay closes at step 9, about 225 ms after fire().
    ++_step;
    if (_step <= 3)
        _alpha = _step % 2 == 1 ? 255 : 180;
    else
        _alpha = std::max(0, _alpha - 45);
    if (_alpha <= 0) {
        // The timer is stopped before close(), so no further tick reaches the closing widget.
        _timer->stop();
        close();
        return;
    }
    update();
}

void LightningEffect::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_opaque) {
        // Nothing can be see-through here: the window is cut to the bodies of the bolts, which
        // are drawn at full strength, with their white cores.
        painter.fillRect(rect(), BODY);
        for (const Bolt& bolt : _bolts)
            stroke(painter, bolt.main, 2, CORE);
        return;
    }
    // A faint white wash over the whole screen on the first two steps: min(90, 255 / 3) = 85, then
    // 180 / 3 = 60.
    if (_step <= 2)
        painter.fillRect(rect(), with_alpha(CORE, std::min(90, _alpha / 3)));
    for (const Bolt& bolt : _bolts) {
        // Widest and faintest first, so the narrower, stronger strokes sit on top: glow 12 px at a
        // quarter alpha, body 6 px, core 2 px.
        stroke(painter, bolt.main, 12, with_alpha(GLOW, _alpha / 4));
        stroke(painter, bolt.main, 6, with_alpha(BODY, _alpha));
        stroke(painter, bolt.main, 2, with_alpha(CORE, _alpha));
        for (const QVector<QPointF>& branch : bolt.branches) {
            stroke(painter, branch, 4, with_alpha(GLOW, _alpha / 4));
            stroke(painter, branch, 2, with_alpha(BODY, _alpha));
        }
    }
}

void LightningEffect::shape_to_bolts()
{
    QRegion region;
    for (const Bolt& bolt : _bolts) {
        // The widths match the body strokes, 6 px for the main path and 2 px for branches, so the
        // mask keeps exactly what the opaque fill shows.
        region += stroke_region(bolt.main, 6);
        for (const QVector<QPointF>& branch : bolt.branches)
            region += stroke_region(branch, 2);
    }
    // Intersected with rect() so parts of bolts past the window's edge stay out of the mask.
    setMask(region & rect());
}

}  // namespace nimbrel
