#pragma once

#include <QObject>

// Carries the recognised gesture from the input hook's threads to the interface thread.
// Lives on the thread that made it; receivers there get each emission queued.
class HotkeySignal : public QObject {
    Q_OBJECT
public:
    explicit HotkeySignal(QObject* parent = nullptr);

Q_SIGNALS:
    void triggered();
};

