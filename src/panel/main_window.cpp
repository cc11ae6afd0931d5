#include "panel/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "library/data_manager.h"
#include "library/prompt_record.h"
#include "library/settings.h"
#include "panel/category_sidebar.h"
#include "panel/panel_commands.h"
#include "panel/panel_geometry.h"
#include "panel/panel_layout.h"
#include "panel/panel_toolbar.h"
#include "panel/paste_sequence.h"
#include "panel/prompt_list.h"
#include "panel/toolbar_icons.h"
#include "platform/window_system.h"
#include "ui/clear_layout.h"
#include "ui/drop_shadow.h"
#include "ui/style.h"
#include "ui/toast.h"

using namespace nimbrel;

namespace {

Rect primary_screen_rect()
{
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

void set_app_font(int point_size)
{
    QFont font(QString::fromLatin1(UI_FONT_FAMILY));
    font.setPointSize(point_size);
    QApplication::setFont(font);
}

}  // namespace

MainWindow::MainWindow(DataManager& store, KeyInjector* kb_controller, WindowSystem* window_system,
                       QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      data(store),
      windows(window_system)
{
    setWindowTitle(QStringLiteral("Nimbrel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFixedSize(_win_w + 2 * SHADOW, _win_h + 2 * SHADOW);

    // The container and its shadow, in the transparent margin around it.
    container = new QFrame(this);
    container->setObjectName(QStringLiteral("container"));
    container->setStyleSheet(
        QStringLiteral("QFrame#container { background: %1; border-radius: 12px; border: 1px solid %2; }")
            .arg(palette::bg, palette::border));
    container->setGeometry(SHADOW, SHADOW, _win_w, _win_h);
    add_drop_shadow(container, 2 * SHADOW, 2, 30);
    auto* container_layout = new QVBoxLayout(container);
    container_layout->setContentsMargins(0, 0, 0, 0);
    container_layout->setSpacing(0);

    _toolbar = new PanelToolbar(container);
    container_layout->addWidget(_toolbar);

    // The body: sidebar, a 1 px separator, the prompt list.
    auto* body = new QFrame(container);
    body->setObjectName(QStringLiteral("body"));
    body->setStyleSheet(QStringLiteral("QFrame#body { background: transparent; border: none; }"));
    auto* body_layout = new QHBoxLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(0);
    _sidebar = new CategorySidebar(data, body);
    _sidebar->setFixedWidth(_sidebar_w);
    body_layout->addWidget(_sidebar);
    auto* separator = new QFrame(body);
    separator->setFixedWidth(1);
    separator->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(palette::border));
    body_layout->addWidget(separator);
    _list = new PromptList(data, body);
    body_layout->addWidget(_list, 1);
    container_layout->addWidget(body, 1);

    _paste = new PasteSequence(kb_controller, windows, this);
    _commands = new PanelCommands(data, _state, this);

    connect(_toolbar, &PanelToolbar::search_edited, this, &MainWindow::_on_search);
    connect(_toolbar, &PanelToolbar::search_collapsed, this, &MainWindow::_on_search_collapsed);
    connect(_toolbar, &PanelToolbar::sort_chosen, this, &MainWindow::_set_sort);
    connect(_toolbar, &PanelToolbar::settings_clicked, this, &MainWindow::_open_settings);
    connect(_toolbar, &PanelToolbar::minimize_clicked, this, &MainWindow::_minimize_window);
    connect(_toolbar, &PanelToolbar::close_clicked, this, &QWidget::hide);
    // The link popup will open while the pointer rests on the globe button.
    _toolbar->_ai_btn()->installEventFilter(this);

    connect(_sidebar, &CategorySidebar::switch_requested, this, &MainWindow::_switch_cat);
    connect(_sidebar, &CategorySidebar::reordered, this, &MainWindow::_build_sidebar);
    connect(_sidebar, &CategorySidebar::context_menu_requested, this, &MainWindow::_cat_ctx);
    connect(_sidebar, &CategorySidebar::add_requested, this, &MainWindow::_add_category);

    connect(_list, &PromptList::use_requested, this, &MainWindow::_use_prompt);
    connect(_list, &PromptList::preview_requested, this, &MainWindow::_preview_prompt);
    connect(_list, &PromptList::preview_hide_requested, this, &MainWindow::_preview_hide);
    connect(_list, &PromptList::edit_requested, this, &MainWindow::_edit_prompt_by_id);
    connect(_list, &PromptList::context_menu_requested, this, &MainWindow::_ctx_menu);
    connect(_list, &PromptList::add_requested, this, &MainWindow::_add_prompt_in_cat);

    connect(_commands, &PanelCommands::rebuild_all, this, &MainWindow::_build_ui);
    connect(_commands, &PanelCommands::rebuild_sidebar, this, &MainWindow::_build_sidebar);

    connect(_paste, &PasteSequence::hide_requested, this, &QWidget::hide);
    connect(_paste, &PasteSequence::pasted, this, &MainWindow::_do_paste);

    _build_ui();
    _apply_zoom();
}

MainWindow::~MainWindow() = default;

QIcon MainWindow::_make_icon(const QString& name, int size, const QColor& color)
{
    return toolbar_icon(name, size, color);
}

void MainWindow::_build_ui()
{
    _build_sidebar();
    _build_prompts();
}

void MainWindow::_build_sidebar()
{
    _sidebar->_build_sidebar(_state.active_cat);
}

void MainWindow::_build_prompts()
{
    // Before the first layout the list's viewport has no height yet: the container's height
    // below the toolbar stands in for it.
    _list->_build_prompts({_state.active_cat, _state.search_text, _state.sort_by},
                          _win_h - PanelToolbar::HEIGHT);
}

void MainWindow::_clear(QLayout* layout)
{
    clear_layout(layout);
}

void MainWindow::toggle_at_cursor()
{
    // A minimised panel is out of sight: a summon brings it back instead of hiding it.
    if (isVisible() && !isMinimized() && !_dock_hidden) {
        hide();
        _docked.reset();
        return;
    }
    if (_dock_hidden)
        return;  // sliding a docked panel back belongs to the docking
    _paste->remember_target(static_cast<WindowId>(internalWinId()));
    _docked.reset();
    _state.active_cat.reset();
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
    if (_toolbar->search_input()->hasFocus())
        _toolbar->search_input()->clearFocus();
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
    const Settings settings(data.settings);
    const ZoomSizes sizes = zoom_sizes(settings.zoom(), settings.large_font());
    _win_w = sizes.win_w;
    _win_h = sizes.win_h;
    _sidebar_w = sizes.sidebar_w;
    setFixedSize(_win_w + 2 * SHADOW, _win_h + 2 * SHADOW);
    container->setGeometry(SHADOW, SHADOW, _win_w, _win_h);
    _sidebar->setFixedWidth(_sidebar_w);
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
    const Settings settings(data.settings);
    set_app_font(font_point_size(settings.zoom(), settings.large_font()));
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
        } else if (!_state._ignore_deactivate && !_has_visible_dialog()) {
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

bool MainWindow::eventFilter(QObject* obj, QEvent* event)
{
    // The globe button: the link popup's enter and leave. The button still gets every event.
    if (obj == _toolbar->_ai_btn())
        return false;
    return QWidget::eventFilter(obj, event);
}

void MainWindow::_switch_cat(const std::optional<QString>& new_cat)
{
    if (new_cat == _state.active_cat)
        return;
    _sidebar->move_highlight(_state.active_cat, new_cat);
    _state.active_cat = new_cat;
    _build_prompts();
}

void MainWindow::_snap_highlight()
{
    _sidebar->_snap_highlight();
}

void MainWindow::_drop_category(int global_y)
{
    _sidebar->_drop_category(global_y);
}

void MainWindow::_expand_search()
{
    _toolbar->_expand_search();
}

void MainWindow::_collapse_search()
{
    _toolbar->_collapse_search();
}

void MainWindow::_on_search(const QString& text)
{
    _state.search_text = text.trimmed();
    _build_prompts();
}

void MainWindow::_on_search_collapsed()
{
    _state.search_text.clear();
    _build_prompts();
}

void MainWindow::_set_sort(const QString& key)
{
    _state.sort_by = key;
    _build_prompts();
}

void MainWindow::_ctx_menu(const QString& id, const QPoint& at)
{
    _commands->_ctx_menu(id, at);
}

void MainWindow::_edit_prompt_by_id(const QString& id)
{
    _commands->_edit_prompt_by_id(id);
}

void MainWindow::_edit_prompt(const nlohmann::ordered_json& record)
{
    _commands->_edit_prompt(record);
}

void MainWindow::_add_prompt_in_cat()
{
    _commands->_add_prompt_in_cat();
}

void MainWindow::_cat_ctx(const QString& name, const QPoint& at)
{
    _commands->_cat_ctx(name, at);
}

void MainWindow::_rename_category(const QString& old_name)
{
    _commands->_rename_category(old_name);
}

void MainWindow::_add_category()
{
    _commands->_add_category();
}

void MainWindow::_import()
{
    _commands->_import();
}

void MainWindow::_export()
{
    _commands->_export();
}

void MainWindow::_use_prompt(const QString& id)
{
    const std::string pid = id.toStdString();
    // A failing save throws from here, before anything else has happened: the crash capture
    // logs it and the panel stays as it is.
    data.increment_use(pid);
    const nlohmann::ordered_json* record = find_prompt(data.prompts, pid);
    if (!record)
        return;
    const std::string_view content = PromptRecord(*record).content();
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(content.data(), static_cast<int>(content.size())));
    // With the effect on, the lightning flash starts here, as the timeline does.
    _paste->start(Settings(data.settings).lightning_enabled());
}

void MainWindow::_do_paste(KeyInjector::Result)
{
    (new Toast(QStringLiteral("已粘贴")))->show_at_cursor();
}

// The preview side panel is not built yet: resting on "预览" shows nothing, and there is
// nothing to hide.
void MainWindow::_preview_prompt(const QString&) {}
void MainWindow::_preview_hide() {}

void MainWindow::_open_settings() {}
