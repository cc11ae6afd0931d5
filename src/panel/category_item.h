#pragma once

#include <QFrame>
#include <optional>

class QLabel;

// One row of the category sidebar: the name on the left, the number of prompts on the right.
// The active row draws its text in white over the sliding highlight; rows have no hover look.
class CategoryItem : public QFrame {
    Q_OBJECT
public:
    CategoryItem(const QString& name, int count, bool active = false, QWidget* parent = nullptr);

    void _apply_style();

    std::optional<QString> cat_name;  // no value for the row "全部"
    bool is_active = false;
    QLabel* label = nullptr;
    QLabel* count_label = nullptr;

protected:
    // Long names are elided to the width the row gives them, so the count stays visible.
    void resizeEvent(QResizeEvent* event) override;
    // A row takes its presses (the sidebar watches them to switch and reorder), so that they
    // do not reach the panel, which would move the window along with a dragged row.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _elide_name();
    QString _full_name;
};
