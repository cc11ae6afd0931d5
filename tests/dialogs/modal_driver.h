#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>

// Answers modal dialogs and popup menus that a command opens while the test waits in the
// command: a polling timer finds the widget once it is up and hands it to the test's answer.
// If nothing of the kind appears within a few seconds the driver closes whatever modal window or
// popup is open, so a broken command fails its test instead of hanging it.
namespace modal_driver {

template <class T>
void when_shown(std::function<void(T*)> answer)
{
    auto* timer = new QTimer(qApp);
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, ticks, answer] {
        QWidget* up = QApplication::activePopupWidget();
        if (!up || !qobject_cast<T*>(up))
            up = QApplication::activeModalWidget();
        if (T* widget = qobject_cast<T*>(up); widget && widget->isVisible()) {
            timer->stop();
            timer->deleteLater();
            answer(widget);
            return;
        }
        if (++*ticks > 1000) {
            timer->stop();
            timer->deleteLater();
            if (QWidget* stuck = QApplication::activePopupWidget())
                stuck->close();
            if (QWidget* stuck = QApplication::activeModalWidget())
                stuck->close();
        }
    });
    timer->start();
}

// The texts of a menu's entries, separators as "-".
inline QStringList entry_texts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Chooses the entry with that text the way a person does (the menu's exec returns it); an empty
// text closes the menu without a choice.
inline void choose(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (!text.isEmpty() && action->text() == text) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    }
    menu->close();
}

// Answers the next menu with `choice` and records its entries in `seen`.
inline void answer_menu(const QString& choice, QStringList* seen = nullptr)
{
    when_shown<QMenu>([choice, seen](QMenu* menu) {
        if (seen)
            *seen = entry_texts(menu);
        choose(menu, choice);
    });
}

}  // namespace modal_driver
