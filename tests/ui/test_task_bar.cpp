#include <QtTest>

#include <QWidget>
#include <vector>

#include "ui/task_bar.h"

// The desktop is told before every show, while the window is not yet on the screen.
class TestTaskBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void marked_before_every_show()
    {
        std::vector<std::pair<quint64, bool>> calls;  // window id, visible on the screen then
        QWidget window(nullptr, Qt::Tool);
        nimbrel::set_task_bar_hider([&](quint64 id) {
            calls.emplace_back(id, window.windowHandle() && window.windowHandle()->isVisible());
        });
        nimbrel::keep_off_task_bar(&window);
        window.show();
        window.hide();
        window.show();
        const std::pair<quint64, bool> before_map{static_cast<quint64>(window.winId()), false};
        QCOMPARE(calls, (std::vector<std::pair<quint64, bool>>{before_map, before_map}));
        nimbrel::set_task_bar_hider({});
        window.hide();
        window.show();  // without a hider nothing is asked
        QCOMPARE(calls.size(), std::size_t(2));
    }
};

QTEST_MAIN(TestTaskBar)
#include "test_task_bar.moc"
