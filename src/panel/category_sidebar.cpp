/*
 * Builds and drives the category sidebar: a scrolling column of rows headed by the all-prompts
 * row, a highlight frame that slides under the active row, and an add button. _build_sidebar
 * rebuilds every row from the data's categories and counts, then places the highlight once layout
 * has run; move_highlight restyles two rows and animates the frame between them. Every row's
 * events pass through the event filter, which turns them into switches or drags according to the
 * click-mode setting; a drop rewrites the category order, saves it and signals the reorder.
 */
#include "panel/category_sidebar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <string_view>
#include <unordered_map>

#include "base/qt_text.h"
#include "library/data_manager.h"
#include "library/settings.h"
#include "panel/category_item.h"
#include "panel/category_order.h"
#include "panel/panel_layout.h"
#include "ui/clear_layout.h"
#include "ui/style.h"

namespace nimbrel {
namespace {

// The number of prompts in each category, in one pass over the library.
std::unordered_map<std::string_view, int> counts_by_category(const DataManager& data)
{
    // The keys are views of strings inside the prompts, so the map is valid only while the library
    // stays unchanged, here within one build.
    std::unordered_map<std::string_view, int> counts;
    counts.reserve(data.categories.size() * 2);
    for (const auto& prompt : data.prompts) {
        // A prompt without a category, or with one that is not text, is counted in no category,
        // only in the all row's total.
        const auto category = prompt.find("category");
        if (category != prompt.end() && category->is_string())
            ++counts[category->get_ref<const std::string&>()];
    }
    return counts;
}

}  // namespace

CategorySidebar::CategorySidebar(DataManager& data, QWidget* parent) : QFrame(parent), _data(data)
{
    setObjectName(QStringLiteral("sidebar_frame"));
    setStyleSheet(QStringLiteral("QFrame#sidebar_frame { background: %1; border: none;"
                                 " border-bottom-left-radius: 12px; }")
                      .arg(palette::sidebar));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 8, 6, 8);
    layout->setSpacing(2);
    _widget = new QWidget();
    _inner = new QVBoxLayout(_widget);
    _inner->setContentsMargins(0, 0, 0, 0);
    _inner->setSpacing(4);
    _area = make_list_area(this, _widget);
    layout->addWidget(_area, 1);

    // Placed by geometry under the active row, outside the layout.
    _highlight_frame = new QFrame(_widget);
    _highlight_frame->setObjectName(QStringLiteral("highlight"));
    _highlight_frame->setStyleSheet(
        QStringLiteral("QFrame#highlight { background: %1; border-radius: 8px; }").arg(palette::sidebar_active));
    _highlight_frame->setFixedHeight(ROW_HEIGHT);
    _highlight_frame->hide();
    // move_highlight starts each slide from the frame's current geometry, so a slide cut short by
    // a new switch continues from where the frame stands.
    _anim = new QPropertyAnimation(_highlight_frame, "geometry", this);
    _anim->setDuration(HIGHLIGHT_MS);
    _anim->setEasingCurve(QEasingCurve::OutCubic);

    _add_btn = new QPushButton(QStringLiteral("+ 添加分类"), this);
    _add_btn->setCursor(Qt::PointingHandCursor);
    _add_btn->setStyleSheet(QStringLiteral("QPushButton { font-size: 13px; color: %1;"
                                           " background: transparent; border: none; padding: 6px; }"
                                           "QPushButton:hover { color: %2; }")
                                .arg(palette::text3, palette::text));
    connect(_add_btn, &QPushButton::clicked, this, &CategorySidebar::add_requested);
    layout->addWidget(_add_btn);
}

void CategorySidebar::_build_sidebar(const std::optional<QString>& active)
{
    clear_layout(_inner);
    _rows.clear();

    auto* all = new CategoryItem(QStringLiteral("全部"), static_cast<int>(_data.prompts.size()),
                                 !active.has_value(), _widget);
    // The constructor stored the shown name; resetting it gives the all row no value, which is
    // what switch_requested sends for it and what move_highlight matches, even when a category is
    // itself named like the all row.
    all->cat_name.reset();
    // Mouse tracking lets the filter see moves without a button held.
    all->setMouseTracking(true);
    all->installEventFilter(this);
    _inner->addWidget(all);
    _rows.append(all);

    const auto counts = counts_by_category(_data);
    for (const std::string& name : _data.categories) {
        const QString cat = nimbrel::to_qstring(name);
        const auto count = counts.find(name);
        // Comparing the optional with a QString is false when active is empty, so then only the
        // all row starts active.
        auto* row = new CategoryItem(cat, count == counts.end() ? 0 : count->second, active == cat, _widget);
        row->setMouseTracking(true);
        row->installEventFilter(this);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu position is mapped to global here, while the row is at hand, because the signal
        // carries only the name.
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, cat](const QPoint& pos) {
            Q_EMIT context_menu_requested(cat, row->mapToGlobal(pos));
        });
        _inner->addWidget(row);
        _rows.append(row);
    }
    _inner->addStretch();
    // The new rows get their geometry when the layout runs; place the highlight after that.
    QTimer::singleShot(0, this, [this] { _snap_highlight(); });
}

void CategorySidebar::_snap_highlight()
{
    // Forces the pending layout to run, so the row geometry copied below is current.
    _inner->activate();
    for (CategoryItem* row : qAsConst(_rows)) {
        if (row->is_active) {
            _anim->stop();
            _highlight_frame->setGeometry(row->geometry());
            _highlight_frame->show();
            // Lowered beneath the rows, whose transparent backgrounds let it show through.
            _highlight_frame->lower();
            return;
        }
    }
    _highlight_frame->hide();
}

void CategorySidebar::move_highlight(const std::optional<QString>& from, const std::optional<QString>& to)
{
    CategoryItem* old_row = nullptr;
    CategoryItem* new_row = nullptr;
    for (CategoryItem* row : qAsConst(_rows)) {
        // The first row matching each name wins; an empty optional matches the all row.
        if (!old_row && row->cat_name == from)
            old_row = row;
        if (!new_row && row->cat_name == to)
            new_row = row;
    }
    if (old_row) {
        old_row->is_active = false;
        old_row->_apply_style();
    }
    if (!new_row)
        return;
    new_row->is_active = true;
    new_row->_apply_style();
    // A hidden frame (no active row yet) jumps into place instead of sliding from a stale
    // geometry.
    if (_highlight_frame->isVisible()) {
        _anim->stop();
        _anim->setStartValue(_highlight_frame->geometry());
        _anim->setEndValue(new_row->geometry());
        _anim->start();
    } else {
        _highlight_frame->setGeometry(new_row->geometry());
        _highlight_frame->show();
        _highlight_frame->lower();
    }
}

bool CategorySidebar::eventFilter(QObject* watched, QEvent* event)
{
    // The row still receives every event.
    if (auto* row = qobject_cast<CategoryItem*>(watched))
        _row_event(row, event);
    return QFrame::eventFilter(watched, event);
}

void CategorySidebar::_row_event(CategoryItem* row, QEvent* event)
{
    // Read at every event, so that a change in the settings applies at once.
    const bool clicks = Settings(_data.settings).cat_click_mode();
    // A switch to the row that is already active sends nothing.
    const auto switch_to_row = [this, row] {
        if (!row->is_active)
            Q_EMIT switch_requested(row->cat_name);
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left press on a named row arms a drag, so the all row cannot be moved; the global
        // y compares with the global row middles at the drop.
        if (mouse->button() == Qt::LeftButton && row->cat_name) {
            _drag_name = row->cat_name;
            _drag_start_y = mouse->globalPos().y();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (_drag_name && is_drag(_drag_start_y, mouse->globalPos().y()))
            row->setCursor(Qt::ClosedHandCursor);
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (_drag_name) {
            row->setCursor(Qt::PointingHandCursor);
            const int y = mouse->globalPos().y();
            // A release within DRAG_THRESHOLD counts as a click: a press at y 300 released at 306
            // (6 px) switches rows in click mode, while one released at 309 (9 px) drops.
            if (is_drag(_drag_start_y, y))
                _drop_category(y);
            else if (clicks && mouse->button() == Qt::LeftButton)
                switch_to_row();
            // The drag is forgotten after every release it saw, dropped or not.
            _drag_name.reset();
        } else if (clicks && mouse->button() == Qt::LeftButton) {
            switch_to_row();
        }
        break;
    }
    case QEvent::Enter:
        // In hover mode entering a row switches to it, except while a press is held, so dragging
        // across rows does not change the view.
        if (!_drag_name && !clicks)
            switch_to_row();
        break;
    default:
        break;
    }
}

void CategorySidebar::_drop_category(int global_y)
{
    if (!_drag_name)
        return;
    std::vector<RowMiddle> rows;
    // Middles are gathered from the layout's rows in display order; the all row and the stretch
    // have no category and are skipped.
    for (int i = 0; i < _inner->count(); ++i) {
        auto* row = qobject_cast<CategoryItem*>(_inner->itemAt(i)->widget());
        if (!row || !row->cat_name)
            continue;
        rows.push_back({row->cat_name->toStdString(), row->mapToGlobal(QPoint(0, row->height() / 2)).y()});
    }
    auto order = dropped_order(_data.categories, _drag_name->toStdString(), global_y, rows);
    // No value means the dragged name is no longer in the list; nothing is written then.
    if (!order)
        return;
    // reordered is emitted only after the save, so a receiver sees the order as stored.
    _data.categories = std::move(*order);
    _data.save();
    Q_EMIT reordered();
}

}  // namespace nimbrel
