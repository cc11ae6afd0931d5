#include "ui/task_bar.h"

#include <QEvent>
#include <QWidget>

namespace nimbrel {
namespace {

std::function<void(quint64)>& hider()
{
    static std::function<void(quint64)> instance;
    return instance;
}

// A widget's Show event comes after its native window is made and before that window is
// mapped: the moment the desktop reads a window's states.
class TaskBarSkip : public QObject {
public:
    explicit TaskBarSkip(QWidget* window) : QObject(window), _window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == _window && event->type() == QEvent::Show && hider())
            hider()(static_cast<quint64>(_window->winId()));
        return false;
    }

private:
    QWidget* _window;
};

}  // namespace

void set_task_bar_hider(std::function<void(quint64)> hider_fn)
{
    hider() = std::move(hider_fn);
}

void keep_off_task_bar(QWidget* window)
{
    new TaskBarSkip(window);
}

}  // namespace nimbrel
