#include "dialogs/key_capture_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "hotkey/key_combination_text.h"
#include "ui/style.h"

using namespace nimbrel;

KeyCaptureDialog::KeyCaptureDialog(QWidget* parent, const QString& current_label)
    : CardDialog(parent, 400, QStringLiteral("设置自定义快捷键"), 20)
{
    const bool has_current = !current_label.isEmpty();
    _hint = make_label(has_current ? QStringLiteral("按下新的组合键以替换当前快捷键\n或点击「关闭」保留当前设置")
                                   : QStringLiteral("请按下任意组合键…\n例如 Ctrl+P、Alt+Space 等"),
                       QStringLiteral("font-size: 14px; color: %1; background: transparent;")
                           .arg(palette::text2),
                       card());
    content_layout()->addWidget(_hint);

    _key_lbl = make_label(has_current ? current_label : QStringLiteral("等待按键…"),
                          QStringLiteral("font-size: 22px; font-weight: 700; color: %1; padding: 20px;"
                                         " background: %2; border-radius: 10px;")
                              .arg(palette::text, palette::accent_light),
                          card());
    _key_lbl->setAlignment(Qt::AlignCenter);
    content_layout()->addWidget(_key_lbl);

    _refused_lbl = make_label(QStringLiteral("此键不能作为快捷键"),
                              QStringLiteral("font-size: 13px; color: %1; background: transparent;")
                                  .arg(palette::text2),
                              card());
    _refused_lbl->setAlignment(Qt::AlignCenter);
    _refused_lbl->hide();
    content_layout()->addWidget(_refused_lbl);

    _button = new QPushButton(has_current ? QStringLiteral("关闭") : QStringLiteral("取消"), card());
    _button->setStyleSheet(
        QStringLiteral("QPushButton { padding: 8px 22px; border-radius: 8px; font-size: 14px;"
                       " font-weight: 400; color: %1; background: white; border: 1px solid %2; }"
                       "QPushButton:hover { background: %3; }")
            .arg(palette::text, palette::border, palette::accent_light));
    _button->setFixedHeight(38);
    _button->setCursor(Qt::PointingHandCursor);
    _button->setAutoDefault(false);
    // Without the focus the button cannot take Space, Return, Tab or the arrows for itself:
    // they reach the capture like any other key.
    _button->setFocusPolicy(Qt::NoFocus);
    connect(_button, &QPushButton::clicked, this, &QDialog::reject);
    content_layout()->addWidget(_button);

    _accept_timer = new QTimer(this);
    _accept_timer->setSingleShot(true);
    _accept_timer->setInterval(ACCEPT_DELAY_MS);
    connect(_accept_timer, &QTimer::timeout, this, &QDialog::accept);
    setFocusPolicy(Qt::StrongFocus);
}

void KeyCaptureDialog::done(int result)
{
    // Closed by the button while an acceptance was due: it must not turn into an acceptance.
    _accept_timer->stop();
    CardDialog::done(result);
}

bool KeyCaptureDialog::event(QEvent* event)
{
    // Keys go to the capture before Qt's focus chain (Tab) or any shortcut can take them.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return CardDialog::event(event);
}

void KeyCaptureDialog::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    const KeyCapture capture = capture_key(event->key(), event->modifiers());
    if (capture.outcome == KeyCaptureOutcome::ignored)
        return;
    // Stored, such a key would leave the hotkey on the double Alt without a word: refused now,
    // the dialog keeps waiting (or keeps what it captured).
    _refused_lbl->setVisible(capture.outcome == KeyCaptureOutcome::refused);
    if (capture.outcome == KeyCaptureOutcome::refused)
        return;
    result_combo = capture.text.combo;
    result_label = capture.text.label;
    _key_lbl->setText(capture.text.label);
    // A later press replaces the result; the acceptance stays due from the first.
    if (!_accept_timer->isActive())
        _accept_timer->start();
}
