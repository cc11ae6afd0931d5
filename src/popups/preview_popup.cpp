/*
 * A frameless, always-on-top tool-tip window that shows a text beside a panel, rendered as
 * label-ready Markdown or as plain text, with copy and edit buttons above it. show_beside renders
 * the text, computes the target position and starts the show delay; when that fires, the window
 * slides in from the left while fading in. Leaving the window or schedule_hide starts the hide
 * timer and entering stops it, but edit mode blocks both hide paths. Edit mode swaps the scrolled
 * label for a plain-text editor and takes window activation so keys arrive; _focus_owner and
 * _handing_back return activation to the panel and keep that hand-back from being reported as
 * activation_lost. Both timers share one scheduler, the popup's own unless set_scheduler supplies
 * another.
 */
#include "popups/preview_popup.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/delay_scheduler.h"
#include "base/single_shot_timer.h"
#include "popups/md_to_html.h"
#include "popups/preview_placement.h"
#include "ui/pill_label.h"
#include "ui/drop_shadow.h"
#include "ui/style.h"
#include "ui/task_bar.h"
#include "ui/translucency.h"

using namespace nimbrel;

namespace {

QString small_button_style()
{
    return QStringLiteral(
               "QPushButton { padding: 3px 14px; border-radius: 5px; font-size: 12px;"
               " font-weight: 500; color: %1; background: transparent; border: 1px solid %2; }"
               "QPushButton:hover { background: %3; border-color: %3; color: white; }")
        .arg(palette::text2, palette::border, palette::accent);
}

QString cancel_button_style()
{
    return QStringLiteral(
               "QPushButton { padding: 6px 20px; border-radius: 6px; font-size: 14px;"
               " font-weight: 500; color: %1; background: white; border: 1px solid %2; }"
               "QPushButton:hover { background: %3; }")
        .arg(palette::text, palette::border, palette::accent_light);
}

QString save_button_style()
{
    return QStringLiteral(
               "QPushButton { padding: 6px 20px; border-radius: 6px; font-size: 14px;"
               " font-weight: 500; color: white; background: %1; border: none; }"
               "QPushButton:hover { background: %2; }")
        .arg(palette::accent, palette::accent_hover);
}

QPushButton* make_button(const QString& text, int height, const QString& style, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFixedHeight(height);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

}  // namespace

// The timers are first built on the popup's own scheduler, so they exist before set_scheduler
// retargets them; calling set_scheduler earlier would dereference null timer pointers.
PreviewPopup::PreviewPopup(DelayScheduler* scheduler)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint),
      _own_scheduler(new DelayScheduler(this))
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    nimbrel::keep_off_task_bar(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFixedWidth(WIDTH);

    _hide_timer = new SingleShotTimer(HIDE_DELAY_MS, *_own_scheduler, this);
    connect(_hide_timer, &SingleShotTimer::timeout, this, &PreviewPopup::_do_hide);
    _show_delay = new SingleShotTimer(SHOW_DELAY_MS, *_own_scheduler, this);
    connect(_show_delay, &SingleShotTimer::timeout, this, &PreviewPopup::_do_show_animated);
    set_scheduler(scheduler);

    // Drives the window's "pos" property for the slide-in, SLIDE_MS long.
    _slide_anim = new QPropertyAnimation(this, "pos", this);
    _slide_anim->setDuration(SLIDE_MS);
    _slide_anim->setEasingCurve(QEasingCurve::InOutCubic);
    // Drives "windowOpacity" for the fade-in, which runs alongside the slide.
    _opacity_anim = new QPropertyAnimation(this, "windowOpacity", this);
    _opacity_anim->setDuration(FADE_MS);
    _opacity_anim->setEasingCurve(QEasingCurve::OutCubic);

    _build();
}

PreviewPopup::~PreviewPopup() = default;

// A null argument selects _own_scheduler, a child of this popup, so the timers always run on some
// scheduler.
void PreviewPopup::set_scheduler(DelayScheduler* scheduler)
{
    DelayScheduler& target = scheduler ? *scheduler : *_own_scheduler;
    _hide_timer->set_scheduler(target);
    _show_delay->set_scheduler(target);
}

void PreviewPopup::_build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);

    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("preview_card"));
    _card->setStyleSheet(QStringLiteral(
        "QFrame#preview_card { background: white; border-radius: 12px; border: none; }"));
    add_drop_shadow(_card, 20, 2, 35, 12);
    // Without a compositor the see-through margin would show black: the window is cut to the card.
    shape_to_card_without_compositor(this, _card, 12, Qt::white);
    outer->addWidget(_card);
    shape_to_card_without_compositor(this, _card, 12, Qt::white);

    auto* card_layout = new QVBoxLayout(_card);
    card_layout->setContentsMargins(0, 0, 0, 0);
    card_layout->setSpacing(0);

    auto* top_row = new QWidget(_card);
    top_row->setAttribute(Qt::WA_TranslucentBackground);
    auto* top_layout = new QHBoxLayout(top_row);
    top_layout->setContentsMargins(12, 6, 12, 6);
    top_layout->setSpacing(8);
    _copy_btn = make_button(QStringLiteral("复制"), 28, small_button_style(), top_row);
    _edit_btn = make_button(QStringLiteral("编辑"), 28, small_button_style(), top_row);
    top_layout->addWidget(_copy_btn);
    top_layout->addStretch();
    top_layout->addWidget(_edit_btn);
    card_layout->addWidget(top_row);

    auto* divider = new QFrame(_card);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(palette::border));
    card_layout->addWidget(divider);

    // No scroll bars are shown; the window's height is fixed per call in show_beside, and the
    // label inside sizes itself to its wrapped text.
    _scroll = new QScrollArea(_card);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    _scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent; setWidget below gives ownership to the scroll area.
    // set_templates_enabled casts this pointer back to PillLabel, so it must stay one.
    label = new PillLabel;
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; padding: 12px 16px; font-size: 14px;"
                                        " background: transparent; }")
                             .arg(palette::text));
    _scroll->setWidget(label);
    card_layout->addWidget(_scroll, 1);

    _edit_frame = new QFrame(_card);
    _edit_frame->setStyleSheet(QStringLiteral("QFrame { background: transparent; border: none; }"));
    auto* edit_layout = new QVBoxLayout(_edit_frame);
    edit_layout->setContentsMargins(12, 12, 12, 12);
    edit_layout->setSpacing(10);
    _editor = new QTextEdit(_edit_frame);
    // Pasted rich text arrives as plain text, so the editor always holds the raw source that
    // _raw_text stores.
    _editor->setAcceptRichText(false);
    _editor->setStyleSheet(
        QStringLiteral("QTextEdit { border: 1px solid %1; border-radius: 8px; padding: 12px;"
                       " font-size: 14px; color: %2; background: white; %4 }"
                       "QTextEdit:focus { border-color: %3; }")
            .arg(palette::border, palette::text, palette::accent, selection_colours()));
    edit_layout->addWidget(_editor, 1);
    auto* button_row = new QHBoxLayout;
    button_row->setSpacing(10);
    button_row->addStretch();
    _cancel_btn = make_button(QStringLiteral("取消"), 34, cancel_button_style(), _edit_frame);
    _save_btn = make_button(QStringLiteral("保存"), 34, save_button_style(), _edit_frame);
    button_row->addWidget(_cancel_btn);
    button_row->addWidget(_save_btn);
    edit_layout->addLayout(button_row);
    card_layout->addWidget(_edit_frame, 1);
    // Starts hidden; _enter_edit and _exit_edit show exactly one of the edit frame and the scroll
    // area in the stretched slot.
    _edit_frame->hide();

    connect(_copy_btn, &QPushButton::clicked, this, &PreviewPopup::_do_copy);
    connect(_edit_btn, &QPushButton::clicked, this, &PreviewPopup::_enter_edit);
    connect(_cancel_btn, &QPushButton::clicked, this, &PreviewPopup::_exit_edit);
    connect(_save_btn, &QPushButton::clicked, this, &PreviewPopup::_do_save);
}

// Unset counts as enabled in _render; the change shows only on the next render.
void PreviewPopup::set_markdown_enabled(bool enabled)
{
    _md_enabled = enabled;
}

void PreviewPopup::set_templates_enabled(bool enabled)
{
    static_cast<PillLabel*>(label)->set_pills(enabled);
}

void PreviewPopup::show_beside(const QString& text, const QPoint& anchor_right_top,
                               int panel_height, const std::optional<QString>& pid)
{
    // The same non-empty id while already visible only cancels a pending hide, keeping position,
    // content and any edit in progress.
    if (pid && !pid->isEmpty() && pid == _current_pid && isVisible()) {
        _hide_timer->stop();
        return;
    }
    // While the user edits, this window holds the activation. Edit mode ends first and hands
    // it back to the panel; the hide then drops it before the panel has it again (the window
    // manager answers later), and that moment without an active window is no sign that the
    // user left: it is not passed on.
    _handing_back = isActiveWindow() && _focus_owner && _focus_owner->isVisible();
    // Must run after _handing_back is computed, since leaving edit mode moves activation back to
    // the panel and would change isActiveWindow.
    _exit_edit();
    // Running animations are stopped before hiding so they cannot move or fade the window after it
    // is hidden.
    if (isVisible()) {
        _slide_anim->stop();
        _opacity_anim->stop();
        hide();
    }
    _current_pid = pid;
    _raw_text = text;
    _render(text);

    // The window takes the panel's height; fixing the label's width first lets adjustSize derive
    // its height from the wrapped text.
    setFixedHeight(panel_height);
    label->setFixedWidth(LABEL_WIDTH);
    label->adjustSize();

    // The anchor is one past the panel's last column, on the next monitor when the panel ends
    // at its own monitor's edge.
    const QRect screen = screen_area_at(anchor_right_top - QPoint(1, 0));
    // width() is WIDTH, fixed in the constructor.
    _target_pos = preview_position(anchor_right_top, width(), panel_height, screen);
    // Showing waits SHOW_DELAY_MS; stopping the hide timer keeps an earlier leave from hiding the
    // new content.
    _show_delay->start();
    _hide_timer->stop();
}

void PreviewPopup::_render(const QString& text)
{
    // Markdown goes through md_to_label_html, whose elements carry their own line height and
    // table-drawn borders; otherwise the text is shown verbatim.
    if (_md_enabled.value_or(true)) {
        // (A style sheet cannot space a label's lines: the elements carry the line height.)
        label->setTextFormat(Qt::RichText);
        label->setText(md_to_label_html(text));
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
}

// While editing nothing hides; otherwise a pending show is cancelled too, so a brief hover never
// pops the window up.
void PreviewPopup::schedule_hide()
{
    if (_editing)
        return;
    _show_delay->stop();
    _hide_timer->start();
}

// Starts SLIDE_DISTANCE left of the target and fully transparent, then slides right and fades in;
// each animation is stopped before its values are reset so a running one restarts cleanly.
void PreviewPopup::_do_show_animated()
{
    const QPoint start = _target_pos - QPoint(SLIDE_DISTANCE, 0);
    move(start);
    setWindowOpacity(0.0);
    show();

    _slide_anim->stop();
    _slide_anim->setStartValue(start);
    _slide_anim->setEndValue(_target_pos);
    _slide_anim->start();

    _opacity_anim->stop();
    _opacity_anim->setStartValue(0.0);
    _opacity_anim->setEndValue(1.0);
    _opacity_anim->start();
}

// Opacity is reset to 1.0 after hiding so the hidden window is not left semi-transparent by an
// interrupted fade.
void PreviewPopup::_do_hide()
{
    if (_editing)
        return;
    _show_delay->stop();
    _slide_anim->stop();
    _opacity_anim->stop();
    hide();
    setWindowOpacity(1.0);
}

// Unlike _do_hide, this ignores edit mode and leaves the animations and opacity as they are.
void PreviewPopup::hide_now()
{
    _show_delay->stop();
    hide();
}

// Only announces the id; with no id nothing is emitted.
void PreviewPopup::_do_copy()
{
    if (_current_pid)
        Q_EMIT copy_requested(*_current_pid);
}

// The editor starts from _raw_text, the source rather than the rendered HTML, and the hide timer
// is stopped so the window stays up.
void PreviewPopup::_enter_edit()
{
    _editing = true;
    _editor->setPlainText(_raw_text);
    _scroll->hide();
    _edit_frame->show();
    _edit_btn->setText(QStringLiteral("编辑中…"));
    _edit_btn->setEnabled(false);
    _hide_timer->stop();
    // A tool-tip window gets no keys unless it is made the active window; the panel knows its
    // side panel and stays meanwhile.
    if (QWidget* active = QApplication::activeWindow(); active != this)
        _focus_owner = active;
    // Activation and focus are needed for the editor to receive key presses; _focus_owner is the
    // window to return activation to afterwards.
    activateWindow();
    _editor->setFocus();
}

// Also called by show_beside and _do_save; activation goes back only when this window holds it and
// the remembered owner is still visible.
void PreviewPopup::_exit_edit()
{
    _editing = false;
    _edit_frame->hide();
    _scroll->show();
    _edit_btn->setText(QStringLiteral("编辑"));
    _edit_btn->setEnabled(true);
    if (isActiveWindow() && _focus_owner && _focus_owner->isVisible())
        _focus_owner->activateWindow();
}

// Input is trimmed; empty text or a missing id discards the edit and just leaves edit mode.
void PreviewPopup::_do_save()
{
    const QString text = _editor->toPlainText().trimmed();
    if (!text.isEmpty() && _current_pid) {
        // Later edits start from the saved text, and the label is re-rendered and resized before
        // content_saved announces the change.
        _raw_text = text;
        _render(text);
        label->adjustSize();
        Q_EMIT content_saved(*_current_pid, text);
    }
    _exit_edit();
}

void PreviewPopup::enterEvent(QEvent* event)
{
    // Entering the window cancels a pending hide so the pointer can move from the panel onto the
    // popup.
    _hide_timer->stop();
    QWidget::enterEvent(event);
}

void PreviewPopup::changeEvent(QEvent* event)
{
    // The first deactivation after a hand-back is swallowed and clears the flag; any other
    // deactivation emits activation_lost.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        if (_handing_back)
            _handing_back = false;
        else
            Q_EMIT activation_lost();
    }
    QWidget::changeEvent(event);
}

void PreviewPopup::leaveEvent(QEvent* event)
{
    // Leaving starts the HIDE_DELAY_MS countdown, except while editing, when the window must stay
    // open.
    if (!_editing)
        _hide_timer->start();
    QWidget::leaveEvent(event);
}
