/*
 * Builds the panel's top bar and runs the search field's life cycle: the search button swaps for
 * the line edit when it is clicked or when typing expands the field, and a field left blank
 * without focus swaps back after COLLAPSE_MS. The sort menu and the settings, minimise and close
 * buttons only emit signals; the link button is exposed for the panel to wire. After the sort menu
 * closes, a deferred check repairs the sort button's hover look.
 */
#include "panel/panel_toolbar.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "panel/toolbar_icons.h"
#include "ui/menus.h"
#include "ui/style.h"

namespace nimbrel {

namespace {

// Recomputes whether the pointer is over a visible button and sets WA_UnderMouse to match, which
// drives the :hover background; it repaints only when this changes.
void sync_hover(QWidget* button)
{
    const bool under = button->isVisible() && button->rect().contains(button->mapFromGlobal(QCursor::pos()));
    if (button->testAttribute(Qt::WA_UnderMouse) == under)
        return;
    button->setAttribute(Qt::WA_UnderMouse, under);
    button->update();
}

}  // namespace

PanelToolbar::PanelToolbar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("toolbar"));
    setFixedHeight(HEIGHT);
    // The #toolbar selector keeps the rounded frame style off the child buttons and the field.
    setStyleSheet(QStringLiteral("QFrame#toolbar { background: %1; border: none;"
                                 " border-top-left-radius: 12px; border-top-right-radius: 12px;"
                                 " border-bottom: 1px solid %2; }")
                      .arg(palette::toolbar_bg, palette::border));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 8, 0);
    layout->setSpacing(4);

    _search = _tool(QStringLiteral("search"), QStringLiteral("搜索"));
    connect(_search, &QToolButton::clicked, this, &PanelToolbar::_expand_search);

    _input = new QLineEdit(this);
    _input->setPlaceholderText(QStringLiteral("搜索…"));
    _input->setMaximumWidth(220);
    _input->setStyleSheet(
        QStringLiteral("QLineEdit { padding: 6px 12px; border: 1px solid %1; border-radius: 8px;"
                       " font-size: 15px; color: %2; background: %3; %5 }"
                       "QLineEdit:focus { border: 1px solid %4; background: white; }")
            .arg(palette::border, palette::text, palette::accent_light, palette::accent,
                 selection_colours()));
    // Starts collapsed; the search button stands in its place until the field is expanded.
    _input->hide();
    connect(_input, &QLineEdit::textChanged, this, &PanelToolbar::search_edited);
    _input->installEventFilter(this);

    _ai = _tool(QStringLiteral("globe"), QStringLiteral("链接跳转"));

    _sort = _tool(QStringLiteral("sort"), QStringLiteral("排序"));
    _sort->setPopupMode(QToolButton::InstantPopup);
    auto* sort_menu = new QMenu(_sort);
    apply_menu_look(*sort_menu);
    const QList<QPair<QString, QString>> sorts = {
        {QStringLiteral("按时间（默认）"), QStringLiteral("newest")},
        {QStringLiteral("按首字母"), QStringLiteral("alpha")},
        {QStringLiteral("按使用频率"), QStringLiteral("frequency")}};
    for (const auto& [label, key] : sorts) {
        // A copy per entry, so that each action's lambda keeps its own key.
        const QString sort_key = key;
        sort_menu->addAction(label, this, [this, sort_key] { Q_EMIT sort_chosen(sort_key); });
    }
    _sort->setMenu(sort_menu);
    // The open menu holds the pointer, so the button never hears it leave; once the menu has
    // closed, the button looks hovered only if the pointer is still on it.
    connect(sort_menu, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, _sort, [button = _sort] { sync_hover(button); }); });

    _settings = _tool(QStringLiteral("settings"), QStringLiteral("设置"));
    connect(_settings, &QToolButton::clicked, this, &PanelToolbar::settings_clicked);
    _minimize = _tool(QStringLiteral("minimize"), QStringLiteral("最小化"));
    connect(_minimize, &QToolButton::clicked, this, &PanelToolbar::minimize_clicked);
    _close = _tool(QStringLiteral("close"), QStringLiteral("隐藏"));
    connect(_close, &QToolButton::clicked, this, &PanelToolbar::close_clicked);

    layout->addWidget(_search);
    layout->addWidget(_input);
    // The stretch pushes the link, sort, settings, minimise and close buttons to the right end.
    layout->addStretch(1);
    layout->addWidget(_ai);
    layout->addWidget(_sort);
    layout->addWidget(_settings);
    layout->addWidget(_minimize);
    layout->addWidget(_close);
}

QToolButton* PanelToolbar::_tool(const QString& icon, const QString& tip)
{
    auto* button = new QToolButton(this);
    button->setFixedSize(36, 36);
    button->setIcon(toolbar_icon(icon, 24));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    // The menu indicator is hidden, so the sort button shows only its icon, like the others.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 8px; padding: 4px;"
                                         " background: transparent; }"
                                         "QToolButton:hover { background: %1; }"
                                         "QToolButton::menu-indicator { image: none; width: 0; }")
                              .arg(palette::accent_light));
    button->setAutoRaise(true);
    return button;
}

void PanelToolbar::_expand_search()
{
    _open_search_field();
    _input->setFocus(Qt::OtherFocusReason);
}

void PanelToolbar::_open_search_field()
{
    _search->hide();
    _input->show();
}

void PanelToolbar::_collapse_search()
{
    // Rechecked at timeout: focus regained or text typed within COLLAPSE_MS keeps the field open.
    if (_input->hasFocus() || !_input->text().trimmed().isEmpty())
        return;
    _input->hide();
    _search->show();
    Q_EMIT search_collapsed();
}

bool PanelToolbar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _input && event->type() == QEvent::FocusOut &&
        _input->text().trimmed().isEmpty()) {
        // Made once, at the first blank focus-out; later focus-outs restart the same timer, so
        // only the last one counts.
        if (!_collapse_timer) {
            _collapse_timer = new QTimer(this);
            _collapse_timer->setSingleShot(true);
            _collapse_timer->setInterval(COLLAPSE_MS);
            connect(_collapse_timer, &QTimer::timeout, this, &PanelToolbar::_collapse_search);
        }
        _collapse_timer->start();
    }
    // Never consumes the event: the field still receives its own focus-out.
    return QFrame::eventFilter(watched, event);
}

}  // namespace nimbrel
