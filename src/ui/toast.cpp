/*
 * Builds a frameless, always-on-top tool-tip window holding one styled label, shows it offset from
 * the pointer, and closes it when a single-shot timer fires; WA_DeleteOnClose then deletes it. The
 * static _active_toasts list holds each shown toast from show_at_cursor until _cleanup or the
 * destructor removes it.
 */
#include "ui/toast.h"

#include <QCursor>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/style.h"
#include "ui/task_bar.h"
#include "ui/translucency.h"

QList<Toast*> Toast::_active_toasts;

Toast::Toast(const QString& text)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Toast"));
    // Screen readers, and whoever lists the windows, read the notice from the title.
    setWindowTitle(text);
    nimbrel::keep_off_task_bar(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(text, this);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-size: 15px;"
                                        " font-weight: 500; padding: 12px 24px;"
                                        " border-radius: 10px; }")
                             .arg(nimbrel::palette::accent));
    layout->addWidget(label);
    // The cut uses the same 10 px radius as the label's style sheet, and the accent is painted
    // beneath, so without a compositor the corners blend with the label instead of showing black.
    nimbrel::shape_to_card_without_compositor(this, label, 10, QColor(nimbrel::palette::accent));
    adjustSize();
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    _timer->setInterval(LIFETIME_MS);
    connect(_timer, &QTimer::timeout, this, &Toast::_cleanup);
}

Toast::~Toast()
{
    _active_toasts.removeAll(this);
}

void Toast::show_at_cursor()
{
    _active_toasts.append(this);
    move(QCursor::pos() + QPoint(16, 16));
    show();
    _timer->start();
}

void Toast::_cleanup()
{
    close();
    _active_toasts.removeAll(this);
}
