/*
 * Keeps one process-wide probe for a native window's real origin. For a visible top-level window,
 * it shifts the widget by the gap between that origin and Qt's belief.
 */
#include "ui/window_position.h"

#include <utility>

namespace nimbrel {

namespace {

std::function<std::optional<QPoint>(WId)>& probe()
{
    static std::function<std::optional<QPoint>(WId)> installed;
    return installed;
}

}  // namespace

void set_window_origin_probe(std::function<std::optional<QPoint>(WId)> probe_function)
{
    probe() = std::move(probe_function);
}

void settle_window_position(QWidget* window)
{
    if (!probe() || !window || !window->isWindow() || !window->isVisible())
        return;
    const std::optional<QPoint> real = probe()(window->winId());
    if (!real)
        return;
    const QPoint believed = window->geometry().topLeft();
    if (*real != believed)
        window->move(window->pos() + (*real - believed));
}

}  // namespace nimbrel
