#pragma once

#include <QWidget>

// The thin grey marker left at the screen edge while a docked panel is slid away behind it.
class DockStrip : public QWidget {
    Q_OBJECT
public:
    DockStrip();

protected:
    void paintEvent(QPaintEvent* event) override;
};
