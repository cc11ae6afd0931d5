/*
 * Keeps a translucent window whose opaque part is one rounded card readable when no compositor
 * runs. CardShape watches the events of both the window and the card. On each Show of the window
 * it asks translucency_available() again and stores the answer in _shaped. On the card's moves and
 * resizes it recomputes the mask while the window is visible. On the window's paint it fills the
 * card's rectangle in the colour beneath. The probe is one process-wide function set at start-up.
 */
#include "ui/translucency.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace nimbrel {
namespace {

std::function<bool()>& probe()
{
    static std::function<bool()> instance;
    return instance;
}

// Watches the window and its card, and shapes the window while no compositor runs.
class CardShape : public QObject {
public:
    CardShape(QWidget* window, QWidget* card, int radius, const QColor& under)
        : QObject(window), _window(window), _card(card), _radius(radius), _under(under)
    {
        window->installEventFilter(this);
        if (card != window)
            card->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (watched == _window) {
                // The answer is taken anew at every show, so a compositor started or stopped
                // between two shows changes how the next one looks.
                _shaped = !translucency_available();
                update_mask();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (watched == _card && _window->isVisible())
                update_mask();
            break;
        case QEvent::Paint:
            // Runs inside the window's paint event, before the window and its children draw.
            if (watched == _window && _shaped && _card) {
                QPainter painter(_window);
                painter.fillRect(card_rect(), _under);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QRect card_rect() const
    {
        // This is the card's rectangle in window coordinates. It is the whole window when the card
        // is the window itself; otherwise it is the card's origin mapped into the window, with the
        // card's size.
        return _card == _window ? _window->rect()
                                : QRect(_card->mapTo(_window, QPoint(0, 0)), _card->size());
    }

    void update_mask()
    {
        // _card is a QPointer, so a card deleted before its window becomes null, and the mask is
        // then left as it was.
        if (!_card)
            return;
        if (!_shaped) {
            _window->clearMask();
            return;
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(card_rect()), _radius, _radius);
        _window->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    QWidget* _window;
    QPointer<QWidget> _card;
    int _radius;
    QColor _under;
    bool _shaped = false;
};

}  // namespace

bool translucency_available()
{
    return !probe() || probe()();
}

void set_translucency_probe(std::function<bool()> probe_function)
{
    probe() = std::move(probe_function);
}

void shape_to_card_without_compositor(QWidget* window, QWidget* card, int radius,
                                      const QColor& under)
{
    new CardShape(window, card, radius, under);
}

}  // namespace nimbrel
