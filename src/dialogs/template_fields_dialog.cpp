/*
 * Builds the card that collects a template's field values: one grid row per field with an elided
 * name and either a line edit or a drop-down, prefilled from the remembered value or the default.
 * The inputs are kept in field order, so values() reads them back in that same order for the
 * caller. dialog_position_at and place_at put the card's corner at the pointer while keeping the
 * window on screen, and Enter from any field accepts.
 */
#include "dialogs/template_fields_dialog.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/qt_text.h"
#include "ui/chevron_combo_box.h"
#include "ui/style.h"

using namespace nimbrel;

namespace {

// The card's transparent margin (CardDialog's outer layout).
constexpr int CARD_MARGIN = 16;
// A long name is cut at this width; the field takes the rest of the line.
constexpr int NAME_WIDTH = 120;

QString stored(const std::string& text)
{
    return nimbrel::to_qstring(text);
}

}  // namespace

// The margin is subtracted first so the card, not the window's transparent edge, lands on the
// pointer; then each axis is clamped. Example: pointer x 1900, width 472, margin 16, screen
// 0..1919 gives 1884, clamped to 1920 − 472 = 1448. A window wider than the screen ends at the
// screen's left, since the max is applied last.
QPoint dialog_position_at(const QPoint& pointer, const QSize& size, int margin, const QRect& screen)
{
    int x = pointer.x() - margin;
    int y = pointer.y() - margin;
    // QRect::right() is left + width − 1, hence the + 1: the window's last column may sit on the
    // screen's last column.
    x = std::max(screen.left(), std::min(x, screen.right() + 1 - size.width()));
    y = std::max(screen.top(), std::min(y, screen.bottom() + 1 - size.height()));
    return {x, y};
}

TemplateFieldsDialog::TemplateFieldsDialog(const QString& title,
                                           const std::vector<TemplateField>& fields,
                                           const std::map<std::string, std::string>& remembered,
                                           QWidget* parent)
    : CardDialog(parent, WIDTH, title, 20)
{
    title_label()->setWordWrap(true);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    const QString name_style = QStringLiteral("font-size: 14px; font-weight: 500; color: %1;").arg(palette::text2);

    for (const TemplateField& field : fields) {
        // rowCount() grows with each row added, so every field lands below the one before.
        const int row = grid->rowCount();
        const auto last = remembered.find(field.name);
        // A remembered value wins over the default; a name not in the map leaves earlier null.
        const std::string* earlier = last == remembered.end() ? nullptr : &last->second;

        QLabel* name = make_label(QString(), name_style, card());
        const QString full_name = stored(field.name);
        // Eliding at NAME_WIDTH, with the full name kept in the tooltip, stops a long name from
        // squeezing the input column.
        name->setText(name->fontMetrics().elidedText(full_name, Qt::ElideRight, NAME_WIDTH));
        name->setToolTip(full_name);
        grid->addWidget(name, row, 0, Qt::AlignVCenter);

        QWidget* input = nullptr;
        if (field.choices.empty()) {
            auto* line = new QLineEdit(card());
            line->setText(stored(earlier ? *earlier : field.default_value));
            input = line;
        } else {
            auto* box = new ChevronComboBox(card(), true);
            for (const std::string& choice : field.choices)
                box->addItem(stored(choice));
            // A remembered value that is not among the choices, or no remembered value, selects
            // the first choice, index 0.
            const auto chosen = earlier ? std::find(field.choices.begin(), field.choices.end(), *earlier)
                                        : field.choices.end();
            box->setCurrentIndex(chosen == field.choices.end() ? 0 : int(chosen - field.choices.begin()));
            input = box;
        }
        // StrongFocus lets Tab reach each input, drop-downs included.
        input->setFocusPolicy(Qt::StrongFocus);
        grid->addWidget(input, row, 1);
        _inputs.append(input);
    }
    content_layout()->addLayout(grid);

    auto* cancel = make_secondary_button(QStringLiteral("取消"), card());
    auto* paste = make_primary_button(QStringLiteral("粘贴"), card());
    // Tab goes from field to field only; the buttons are for the pointer.
    cancel->setFocusPolicy(Qt::NoFocus);
    paste->setFocusPolicy(Qt::NoFocus);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(paste, &QPushButton::clicked, this, &QDialog::accept);
    add_button_row({cancel, paste});

    // With no fields the card shows only its buttons, and nothing is given the focus.
    if (!_inputs.isEmpty()) {
        _inputs.first()->setFocus(Qt::OtherFocusReason);
        // Typing replaces the prefilled value at once.
        if (auto* line = qobject_cast<QLineEdit*>(_inputs.first()))
            line->selectAll();
    }
    // Sizes the window to its content here, so place_at, called after construction, works with the
    // final size().
    adjustSize();
}

std::vector<std::string> TemplateFieldsDialog::values() const
{
    std::vector<std::string> values;
    // Each text is converted to UTF-8 and added for an input that is a line edit or a combo box,
    // in the order of _inputs.
    for (QWidget* input : _inputs) {
        if (auto* line = qobject_cast<QLineEdit*>(input))
            values.push_back(nimbrel::to_utf8(line->text()));
        else if (auto* box = qobject_cast<QComboBox*>(input))
            values.push_back(nimbrel::to_utf8(box->currentText()));
    }
    return values;
}

void TemplateFieldsDialog::place_at(const QPoint& pointer, const QRect& screen)
{
    // size() is the whole window including the margin around the card, which dialog_position_at
    // takes off.
    move(dialog_position_at(pointer, size(), CARD_MARGIN, screen));
}

void TemplateFieldsDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter pastes from any field; a list that is open takes its Enter itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted and returned here, so the key is not passed on to CardDialog.
        accept();
        return;
    }
    CardDialog::keyPressEvent(event);
}
