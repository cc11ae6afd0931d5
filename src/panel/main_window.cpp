#include "panel/main_window.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/style.h"
#include "panel/panel_geometry.h"
#include "library/data_manager.h"
#include "platform/window_system.h"

using namespace nimbrel;

namespace {

QScrollArea* make_scroll_area(QWidget* parent, QWidget* content)
{
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }") +
                        scroll_bar_style());
    area->viewport()->setAutoFillBackground(false);
    content->setAttribute(Qt::WA_TranslucentBackground);
    content->setStyleSheet(QStringLiteral("background: transparent;"));
    area->setWidget(content);
    return area;
}

}  // namespace

MainWindow::MainWindow(DataManager& store, KeyInjector* kb, WindowSystem* window_system,
                       QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      data(store),
      kb_controller(kb),
      windows(window_system)
{
    setWindowTitle(QStringLiteral("Nimbrel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFixedSize(_win_w + 2 * SHADOW, _win_h + 2 * SHADOW);

    // 1. The container and its shadow.
    container = new QFrame(this);
    container->setObjectName(QStringLiteral("container"));
    container->setStyleSheet(
        QStringLiteral("QFrame#container { background: %1; border-radius: 12px; border: 1px solid %2; }")
            .arg(palette::bg, palette::border));
    container->setGeometry(SHADOW, SHADOW, _win_w, _win_h);
    auto* shadow = new QGraphicsDropShadowEffect(container);
    shadow->setBlurRadius(2 * SHADOW);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 30));
    container->setGraphicsEffect(shadow);
    auto* container_layout = new QVBoxLayout(container);
    container_layout->setContentsMargins(0, 0, 0, 0);
    container_layout->setSpacing(0);

    // 2. The toolbar.
    toolbar = new QFrame(container);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setFixedHeight(52);
    toolbar->setStyleSheet(QStringLiteral("QFrame#toolbar { background: %1; border: none;"
                                          " border-top-left-radius: 12px; border-top-right-radius: 12px;"
                                          " border-bottom: 1px solid %2; }")
                               .arg(palette::toolbar_bg, palette::border));
    auto* toolbar_layout = new QHBoxLayout(toolbar);
    toolbar_layout->setContentsMargins(10, 0, 8, 0);
    toolbar_layout->setSpacing(4);

    const QString tool_style =
        QStringLiteral("QToolButton { border: none; border-radius: 8px; padding: 4px;"
                       " background: transparent; }"
                       "QToolButton:hover { background: %1; }"
                       "QToolButton::menu-indicator { image: none; width: 0; }")
            .arg(palette::accent_light);
    auto make_tool = [&](const QString& icon, const QString& tip) {
        auto* button = new QToolButton(toolbar);
        button->setFixedSize(36, 36);
        button->setIcon(_make_icon(icon, 24));
        button->setIconSize(QSize(24, 24));
        button->setToolTip(tip);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(tool_style);
        button->setAutoRaise(true);
        return button;
    };

    _search_btn = make_tool(QStringLiteral("search"), QStringLiteral("搜索"));
    connect(_search_btn, &QToolButton::clicked, this, [this] { _expand_search(); });

    // 4. The search field, hidden until the search button is clicked.
    search_input = new QLineEdit(toolbar);
    search_input->setPlaceholderText(QStringLiteral("搜索…"));
    search_input->setMaximumWidth(220);
    search_input->setStyleSheet(
        QStringLiteral("QLineEdit { padding: 6px 12px; border: 1px solid %1; border-radius: 8px;"
                       " font-size: 15px; color: %2; background: %3; }"
                       "QLineEdit:focus { border: 1px solid %4; background: white; }")
            .arg(palette::border, palette::text, palette::accent_light, palette::accent));
    search_input->hide();
    connect(search_input, &QLineEdit::textChanged, this, [this](const QString& t) { _on_search(t); });
    search_input->installEventFilter(this);

    _ai_btn = make_tool(QStringLiteral("globe"), QStringLiteral("链接跳转"));
    _ai_btn->installEventFilter(this);

    sort_btn = make_tool(QStringLiteral("sort"), QStringLiteral("排序"));
    sort_btn->setPopupMode(QToolButton::InstantPopup);
    auto* sort_menu = new QMenu(sort_btn);
    sort_menu->setWindowFlags(sort_menu->windowFlags() | Qt::FramelessWindowHint |
                              Qt::NoDropShadowWindowHint);
    sort_menu->setAttribute(Qt::WA_TranslucentBackground);
    sort_menu->setStyleSheet(menu_style());
    const QList<QPair<QString, QString>> sorts = {
        {QStringLiteral("按时间（默认）"), QStringLiteral("newest")},
        {QStringLiteral("按首字母"), QStringLiteral("alpha")},
        {QStringLiteral("按使用频率"), QStringLiteral("frequency")}};
    for (const auto& [label, key] : sorts) {
        const QString sort_key = key;
        sort_menu->addAction(label, this, [this, sort_key] { _set_sort(sort_key); });
    }
    sort_btn->setMenu(sort_menu);

    settings_btn = make_tool(QStringLiteral("settings"), QStringLiteral("设置"));
    connect(settings_btn, &QToolButton::clicked, this, [this] { _open_settings(); });
    minimize_btn = make_tool(QStringLiteral("minimize"), QStringLiteral("最小化"));
    connect(minimize_btn, &QToolButton::clicked, this, [this] { _minimize_window(); });
    close_btn = make_tool(QStringLiteral("close"), QStringLiteral("隐藏"));
    connect(close_btn, &QToolButton::clicked, this, [this] { hide(); });

    toolbar_layout->addWidget(_search_btn);
    toolbar_layout->addWidget(search_input);
    toolbar_layout->addStretch(1);
    toolbar_layout->addWidget(_ai_btn);
    toolbar_layout->addWidget(sort_btn);
    toolbar_layout->addWidget(settings_btn);
    toolbar_layout->addWidget(minimize_btn);
    toolbar_layout->addWidget(close_btn);
    container_layout->addWidget(toolbar);

    // 5. The body: sidebar, separator, prompt list.
    auto* body = new QFrame(container);
    body->setObjectName(QStringLiteral("body"));
    body->setStyleSheet(QStringLiteral("QFrame#body { background: transparent; border: none; }"));
    auto* body_layout = new QHBoxLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(0);

    // 6. The sidebar.
    sidebar_frame = new QFrame(body);
    sidebar_frame->setObjectName(QStringLiteral("sidebar_frame"));
    sidebar_frame->setFixedWidth(_sidebar_w);
    sidebar_frame->setStyleSheet(QStringLiteral("QFrame#sidebar_frame { background: %1; border: none;"
                                                " border-bottom-left-radius: 12px; }")
                                     .arg(palette::sidebar));
    auto* sidebar_layout = new QVBoxLayout(sidebar_frame);
    sidebar_layout->setContentsMargins(6, 8, 6, 8);
    sidebar_layout->setSpacing(2);
    sidebar_widget = new QWidget();
    sidebar_inner = new QVBoxLayout(sidebar_widget);
    sidebar_inner->setContentsMargins(0, 0, 0, 0);
    sidebar_inner->setSpacing(4);
    sidebar_area = make_scroll_area(sidebar_frame, sidebar_widget);
    sidebar_layout->addWidget(sidebar_area, 1);

    _highlight = new QFrame(sidebar_widget);
    _highlight->setObjectName(QStringLiteral("highlight"));
    _highlight->setStyleSheet(QStringLiteral("QFrame#highlight { background: %1; border-radius: 8px; }")
                                  .arg(palette::sidebar_active));
    _highlight->setFixedHeight(44);
    _highlight->hide();
    _highlight_anim = new QPropertyAnimation(_highlight, "geometry", this);
    _highlight_anim->setDuration(150);
    _highlight_anim->setEasingCurve(QEasingCurve::OutCubic);

    add_cat_btn = new QPushButton(QStringLiteral("+ 添加分类"), sidebar_frame);
    add_cat_btn->setCursor(Qt::PointingHandCursor);
    add_cat_btn->setStyleSheet(QStringLiteral("QPushButton { font-size: 13px; color: %1;"
                                              " background: transparent; border: none; padding: 6px; }"
                                              "QPushButton:hover { color: %2; }")
                                   .arg(palette::text3, palette::text));
    connect(add_cat_btn, &QPushButton::clicked, this, [this] { _add_category(); });
    sidebar_layout->addWidget(add_cat_btn);
    body_layout->addWidget(sidebar_frame);

    auto* separator = new QFrame(body);
    separator->setFixedWidth(1);
    separator->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(palette::border));
    body_layout->addWidget(separator);

    // 7. The prompt list.
    auto* prompt_frame = new QFrame(body);
    prompt_frame->setObjectName(QStringLiteral("prompt_frame"));
    prompt_frame->setStyleSheet(QStringLiteral("QFrame#prompt_frame { background: transparent;"
                                               " border: none; border-bottom-right-radius: 12px; }"));
    auto* prompt_layout = new QVBoxLayout(prompt_frame);
    prompt_layout->setContentsMargins(0, 0, 0, 0);
    prompt_widget = new QWidget();
    prompt_inner = new QVBoxLayout(prompt_widget);
    prompt_inner->setContentsMargins(8, 8, 8, 8);
    prompt_inner->setSpacing(2);
    prompt_area = make_scroll_area(prompt_frame, prompt_widget);
    prompt_layout->addWidget(prompt_area);
    body_layout->addWidget(prompt_frame, 1);
    container_layout->addWidget(body, 1);

    _build_ui();
    _apply_zoom();
}

MainWindow::~MainWindow() = default;

void MainWindow::_build_ui()
{
    _build_sidebar();
    _build_prompts();
}

void MainWindow::_clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout* child = item->layout()) {
            _clear(child);
        }
        delete item;
    }
}

namespace {

Rect primary_screen_rect()
{
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

double zoom_setting(const DataManager& data)
{
    const auto it = data.settings.find("zoom");
    return it != data.settings.end() && it->is_number() ? it->get<double>() : 1.0;
}

bool large_font_setting(const DataManager& data)
{
    const auto it = data.settings.find("font_size");
    return it != data.settings.end() && it->is_string() && it->get<std::string>() == "large";
}

void set_app_font(int point_size)
{
    QFont font(QString::fromLatin1(UI_FONT_FAMILY));
    font.setPointSize(point_size);
    QApplication::setFont(font);
}

}  // namespace

void MainWindow::toggle_at_cursor()
{
    // A minimised panel is out of sight: a summon brings it back instead of hiding it.
    if (isVisible() && !isMinimized() && !_dock_hidden) {
        hide();
        _docked.reset();
        return;
    }
    if (_dock_hidden)
        return;  // sliding a docked panel back belongs to the docking code
    _remember_paste_target();
    _docked.reset();
    active_cat.reset();
    _build_ui();

    const QPoint p = QCursor::pos();
    const Point corner = summon_position({p.x(), p.y()}, _win_w, _win_h, primary_screen_rect());
    move(corner.x - SHADOW, corner.y - SHADOW);
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    force_foreground(static_cast<quint64>(winId()));
    if (search_input->hasFocus())
        search_input->clearFocus();
    setFocus(Qt::OtherFocusReason);
}

void MainWindow::show_at_cursor()
{
    if (!isVisible() || isMinimized() || _dock_hidden) {
        toggle_at_cursor();
        return;
    }
    raise();
    activateWindow();
    force_foreground(static_cast<quint64>(winId()));
}

void MainWindow::_apply_zoom()
{
    const ZoomSizes sizes = zoom_sizes(zoom_setting(data), large_font_setting(data));
    _win_w = sizes.win_w;
    _win_h = sizes.win_h;
    _sidebar_w = sizes.sidebar_w;
    setFixedSize(_win_w + 2 * SHADOW, _win_h + 2 * SHADOW);
    container->setGeometry(SHADOW, SHADOW, _win_w, _win_h);
    sidebar_frame->setFixedWidth(_sidebar_w);
    set_app_font(sizes.font_pt);
    _build_ui();
    if (isVisible()) {
        const QRect g = geometry();
        const Point to = hold_on_screen({g.x(), g.y(), g.width(), g.height()}, primary_screen_rect());
        move(to.x, to.y);
    }
}

void MainWindow::_apply_font_scale()
{
    set_app_font(font_point_size(zoom_setting(data), large_font_setting(data)));
    _build_ui();
}

void MainWindow::_minimize_window()
{
    if (!windows || !windows->minimize(static_cast<WindowId>(winId())))
        showMinimized();
}

bool MainWindow::force_foreground(quint64 handle)
{
    return windows && windows->force_foreground(static_cast<WindowId>(handle));
}

void MainWindow::hideEvent(QHideEvent* event)
{
    _preview_hide();
    QWidget::hideEvent(event);
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        if (_docked) {
            _preview_hide();
        } else if (!_ignore_deactivate && !_has_visible_dialog()) {
            _preview_hide();
            hide();
        }
    }
    QWidget::changeEvent(event);
}

bool MainWindow::_has_visible_dialog() const
{
    const QList<QDialog*> dialogs = findChildren<QDialog*>();
    return std::any_of(dialogs.cbegin(), dialogs.cend(),
                       [](const QDialog* dialog) { return dialog->isVisible(); });
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::_open_settings()
{
}
