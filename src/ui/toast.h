#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QTimer;

// The transient notice: a dark rounded label just below and to the right of the pointer that
// closes itself after 1500 ms. Callers make one, show it at once and keep no reference to it.
class Toast : public QWidget {
    Q_OBJECT
public:
    explicit Toast(const QString& text);
    ~Toast() override;

    void show_at_cursor();
    void _cleanup();

    QLabel* label = nullptr;
    // The single-shot timer that ends the toast; started by show_at_cursor.
    QTimer* _timer = nullptr;

    // The toasts shown and not yet closed; keeps unowned toasts alive meanwhile.
    static QList<Toast*> _active_toasts;

    static constexpr int LIFETIME_MS = 1500;
};
