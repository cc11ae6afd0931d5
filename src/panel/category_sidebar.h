#pragma once

#include <QFrame>
#include <QList>
#include <optional>

class DataManager;
class CategoryItem;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace nimbrel {

// The panel's left column: the "全部" row and one row per category with its count, the sliding
// highlight on the active row, and "+ 添加分类" below. It turns pointer gestures on the rows
// into requests (switch, reorder, context menu, add) and leaves the decisions to the panel,
// except a drop, which it stores itself.
class CategorySidebar : public QFrame {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 44;
    static constexpr int HIGHLIGHT_MS = 150;

    explicit CategorySidebar(DataManager& data, QWidget* parent = nullptr);

    QScrollArea* sidebar_area() const { return _area; }
    QWidget* sidebar_widget() const { return _widget; }
    QVBoxLayout* sidebar_inner() const { return _inner; }
    QFrame* _highlight() const { return _highlight_frame; }
    QPropertyAnimation* _highlight_anim() const { return _anim; }
    QPushButton* add_cat_btn() const { return _add_btn; }
    // The rows in display order, "全部" first; replaced at every build.
    const QList<CategoryItem*>& _cat_items() const { return _rows; }
    // The named row on which a left press is pending, and the global y of that press.
    const std::optional<QString>& _drag_cat_name() const { return _drag_name; }
    int _drag_cat_start_y() const { return _drag_start_y; }

    // Rebuilds the rows with `active` marked (no value: "全部"), then places the highlight
    // once the rows have their geometry.
    void _build_sidebar(const std::optional<QString>& active);
    // Places the highlight on the active row at once; hides it when no row is active.
    void _snap_highlight();
    // Marks the row of `to` active instead of the row of `from` and slides the highlight to it.
    void move_highlight(const std::optional<QString>& from, const std::optional<QString>& to);
    // Moves the dragged category to where the pointer let go, stores the order and asks for a
    // rebuild.
    void _drop_category(int global_y);

Q_SIGNALS:
    void switch_requested(const std::optional<QString>& category);
    void context_menu_requested(const QString& name, const QPoint& global_pos);
    void add_requested();
    // The category order changed and was stored: the rows need rebuilding.
    void reordered();

protected:
    // The rows' pointer events: switching by hover or click, and dragging to reorder.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _row_event(CategoryItem* row, QEvent* event);

    DataManager& _data;
    QScrollArea* _area = nullptr;
    QWidget* _widget = nullptr;
    QVBoxLayout* _inner = nullptr;
    QFrame* _highlight_frame = nullptr;
    QPropertyAnimation* _anim = nullptr;
    QPushButton* _add_btn = nullptr;
    QList<CategoryItem*> _rows;
    std::optional<QString> _drag_name;
    int _drag_start_y = 0;
};

}  // namespace nimbrel
