#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <map>
#include <string>
#include <vector>

#include "library/prompt_template.h"
#include "ui/card_dialog.h"

class QComboBox;
class QLineEdit;

// The small card that asks for a template's fields when it is used: one line per field, in
// the order the fields first appear, a drop-down where the field offers a list. Each field
// starts with the value last entered for its name (else its default); the first has the focus.
// Tab and Shift+Tab go from field to field; Enter accepts ("粘贴"), Esc or "取消" rejects.
class TemplateFieldsDialog : public CardDialog {
    Q_OBJECT
public:
    static constexpr int WIDTH = 440;

    // `remembered`: the value last entered for a field's name, by name.
    TemplateFieldsDialog(const QString& title, const std::vector<nimbrel::TemplateField>& fields,
                         const std::map<std::string, std::string>& remembered,
                         QWidget* parent = nullptr);

    // The fields' values as they stand, in the order of the fields.
    std::vector<std::string> values() const;

    // Moves the dialog so that its card's top-left corner is at the global point `pointer`,
    // held inside `screen`.
    void place_at(const QPoint& pointer, const QRect& screen);

    // The input of each field, in order: a QLineEdit, or a QComboBox for a list.
    const QList<QWidget*>& inputs() const { return _inputs; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<QWidget*> _inputs;
};

// Where a window of `size` goes so that the card inside its transparent margin of `margin`
// starts at `pointer`, moved as little as it takes to stay inside `screen`.
QPoint dialog_position_at(const QPoint& pointer, const QSize& size, int margin, const QRect& screen);
