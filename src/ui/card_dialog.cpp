/*
 * Builds a frameless, modal, always-on-top dialog whose visible part is a white rounded card with
 * a drop shadow, inside a transparent window. It also supplies helpers for labels and buttons, and
 * a right-aligned button row that is added to the card's content layout.
 */
#include "ui/card_dialog.h"

#include "ui/drop_shadow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/drop_shadow.h"
#include "ui/style.h"
#include "ui/translucency.h"

using namespace nimbrel;

CardDialog::CardDialog(QWidget* parent, int width, const QString& title, int title_px,
                       double letter_spacing_em)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // The window is transparent so that the 16-pixel margin around the card shows only the shadow.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    setFixedWidth(width);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);

    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("card"));
    // The look is scoped to the card frame alone, so labels inside it get no border.
    _card->setStyleSheet(QStringLiteral("QFrame#card { background: white; border-radius: 12px;"
                                        " border: 1px solid %1; }")
                             .arg(palette::border) +
                         text_field_style());
    add_drop_shadow(_card, 24, 4, 30, 12);
    outer->addWidget(_card);
    shape_to_card_without_compositor(this, _card, 12, Qt::white);

    _content = new QVBoxLayout(_card);
    _content->setContentsMargins(32, 28, 32, 28);
    _content->setSpacing(14);

    if (!title.isEmpty()) {
        QString style = QStringLiteral("font-size: %1px; font-weight: 700; color: %2;"
                                       " border: none; background: transparent;")
                            .arg(title_px)
                            .arg(palette::text);
        _title = make_label(title, style, _card);
        // Letter spacing is given in em and converted to pixels; for example, 0.05 em on a 20 px
        // title gives 1 px per letter.
        if (letter_spacing_em != 0.0) {
            QFont font = _title->font();
            font.setLetterSpacing(QFont::AbsoluteSpacing, letter_spacing_em * title_px);
            _title->setFont(font);
        }
        _content->addWidget(_title);
    }
}

namespace {
QPushButton* make_button(const QString& text, const QString& style, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(style);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(40);
    // With both autoDefault and default off, neither focus nor Enter makes this button the
    // dialog's default.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}
}  // namespace

QPushButton* CardDialog::make_primary_button(const QString& text, QWidget* parent)
{
    return make_button(text, primary_button_style(), parent);
}

QPushButton* CardDialog::make_secondary_button(const QString& text, QWidget* parent)
{
    return make_button(text, secondary_button_style(), parent);
}

QLabel* CardDialog::make_label(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Whatever style is passed is wrapped in a QLabel rule with the border set to none.
    label->setStyleSheet(QStringLiteral("QLabel { %1 border: none; }").arg(style));
    return label;
}

QHBoxLayout* CardDialog::add_button_row(const QList<QPushButton*>& buttons)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    // The stretch comes first, which pushes the buttons to the right edge.
    row->addStretch();
    for (QPushButton* button : buttons)
        row->addWidget(button);
    // The row joins the card's content below what was added so far, and the content layout takes
    // ownership of it.
    _content->addLayout(row);
    return row;
}
