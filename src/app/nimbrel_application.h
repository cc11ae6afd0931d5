#pragma once

#include <QApplication>

// The application object. Every event the loop delivers (input, paint, timers, queued slot
// calls) passes through notify, which runs it under the crash capture: an exception that
// escapes a handler is logged as "Unhandled exception:" and the loop goes on with the next
// event. A failed save also shows the toast "保存失败".
class NimbrelApplication : public QApplication {
    Q_OBJECT
public:
    NimbrelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
