/*
 * Bridges the panel to Qt widgets and screens: it builds the list scroll areas, converts QScreen
 * data into the plain Monitor values that the geometry functions use, and keeps a callback
 * informed of monitor changes.
 */
#include "panel/panel_layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>

#include "ui/style.h"

namespace nimbrel {

QScrollArea* make_list_area(QWidget* parent, QWidget* content)
{
    auto* area = new QScrollArea(parent);
    make_plain_scroll_area(*area);
    // The attribute and the style sheet both clear the content's background, so the scroll area's
    // look shows through.
    content->setAttribute(Qt::WA_TranslucentBackground);
    content->setStyleSheet(QStringLiteral("background: transparent;"));
    area->setWidget(content);
    return area;
}

namespace {

Rect rect_of(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

void watch_screen(QScreen* screen, QObject* context, const std::function<void()>& changed)
{
    QObject::connect(screen, &QScreen::geometryChanged, context, changed);
    QObject::connect(screen, &QScreen::availableGeometryChanged, context, changed);
}

}  // namespace

Monitors current_monitors()
{
    Monitors monitors;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens())
        monitors.push_back({screen->name().toStdString(), rect_of(screen->geometry()),
                            rect_of(screen->availableGeometry()), screen == primary});
    return monitors;
}

void watch_monitors(QObject* context, std::function<void()> changed)
{
    for (QScreen* screen : QGuiApplication::screens())
        watch_screen(screen, context, changed);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // A new screen is watched for its own later changes and then reported at once, because the set
    // itself changed; the lambda holds its own copy of the callback.
    QObject::connect(app, &QGuiApplication::screenAdded, context, [context, changed](QScreen* screen) {
        watch_screen(screen, context, changed);
        changed();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, context, changed);
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, context, changed);
}

}  // namespace nimbrel
