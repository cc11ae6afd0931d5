#pragma once

#include <optional>

#include "ui/card_dialog.h"

class QLineEdit;

// The small card dialog behind "+ 添加分类": one field for the new category's name.
class CategoryDialog : public CardDialog {
    Q_OBJECT
public:
    explicit CategoryDialog(QWidget* parent = nullptr);

    // Accepts with the stripped name; a blank field leaves the dialog open.
    void _save();

    std::optional<QString> result_name;
    QLineEdit* field = nullptr;
};
