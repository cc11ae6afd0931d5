#pragma once

#include <QPointF>
#include <QVector>
#include <QWidget>

#include "effects/random_source.h"
#include "effects/thunder.h"

class QTimer;

namespace nimbrel {

// A flash of lightning across the whole primary screen for about a quarter of a second, with
// the thunder sound: a short-lived overlay that deletes itself when it closes. Each use makes
// a new one and fires it once.
class LightningEffect : public QWidget {
    Q_OBJECT
public:
    // A main path from the top of the screen to its bottom, and branches off it; overlay pixels.
    struct Bolt {
        QVector<QPointF> main;
        QVector<QVector<QPointF>> branches;
    };

    // Creates the hidden overlay.
    LightningEffect(Thunder thunder, RandomSource random);

    // Plays the sound, shows the overlay over the primary screen and starts the animation.
    void fire();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TestLightningEffect;

    Bolt _gen_bolt(int w, int h);
    void _tick();
    // Without a compositor the overlay is cut to its bolts and drawn opaque.
    void shape_to_bolts();

    QVector<Bolt> _bolts;
    int _alpha = 255;
    int _step = 0;
    QTimer* _timer = nullptr;

    Thunder _thunder;
    RandomSource _random;
    bool _opaque = false;
};

}  // namespace nimbrel
