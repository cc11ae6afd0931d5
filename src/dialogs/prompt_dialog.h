#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "ui/card_dialog.h"

class DataManager;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The prompt editor: name, category, tags and content of a new prompt, or of an existing one
// (which it also offers to delete). It changes nothing in the library but a category created on the spot;
// everything else comes back in `result_data` for the caller to store.
class PromptDialog : public CardDialog {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // The last entry of the category box: a command, never a category.
    static const QString NEW_CATEGORY_ENTRY;

    PromptDialog(DataManager& dm, const std::optional<Json>& prompt = std::nullopt,
                 const std::optional<QString>& default_cat = std::nullopt, QWidget* parent = nullptr);

    QLabel* _lbl(const QString& text, const QString& style);
    void _pop_cats();
    void _on_cat(const QString& text);
    // Builds the result record ("save" or "delete") and accepts the dialog.
    void _finish(const QString& action);

    DataManager& dm;
    std::optional<Json> prompt;
    std::optional<QString> _default_cat;
    // {action, name, category, content, tags}; no value until "保存" or "删除".
    std::optional<Json> result_data;
    QLineEdit* ni = nullptr;
    QComboBox* ci = nullptr;
    // The tags, separated by spaces or commas.
    QLineEdit* ti = nullptr;
    QPlainTextEdit* cti = nullptr;

private:
    // The tags line as it was filled from the edited prompt.
    QString _tags_shown;
    // Refills the box and selects `name` without running _on_cat again.
    void _select_category(const QString& name);
};
