/*
 * Builds one card of the prompt list from a JSON record, as two layers on a QFrame. The content
 * layer holds the name, an optional category pill, an optional use count and an optional snippet.
 * Above it is an overlay with three buttons, hidden until the pointer enters the card. resizeEvent
 * stretches both layers over the whole card, because they are not in a layout of the card's own.
 * _restyle picks the frame's style from the _selected and _hovered flags, which set_selected and
 * the enter and leave events change. The button signals carry the id read from `data`.
 */
#include "panel/prompt_item.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/prompt_record.h"
#include "base/qt_text.h"
#include "ui/pill_label.h"
#include "ui/style.h"
#include "panel/card_metrics.h"
#include "panel/snippet.h"

using namespace nimbrel;

namespace {

QString string_field(const nlohmann::ordered_json& record, const char* key)
{
    return nimbrel::to_qstring(PromptRecord(record).text(key));
}

// The selector by object name keeps these rules on the card frame itself. A plain rule set on the
// card would also apply to every child label and button.
QString card_style(const char* background)
{
    return QStringLiteral("QFrame#prompt_card { background: %1; border-radius: 10px; border: none; }")
        .arg(QLatin1String(background));
}

// The keyboard's selection: the hover background inside a ring in the accent colour.
QString selected_card_style()
{
    return QStringLiteral("QFrame#prompt_card { background: %1; border-radius: 10px;"
                          " border: 2px solid %2; }")
        .arg(QLatin1String(palette::card_hover), QLatin1String(palette::accent));
}

// User text is shown as typed: a name like "<b>x</b>" must not turn into markup.
QLabel* plain_label(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QPushButton* overlay_button(const QString& text, const QString& style, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // The fixed height keeps the three overlay buttons the same size, whatever their text.
    button->setFixedHeight(34);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

}  // namespace

PromptItem::PromptItem(const nlohmann::ordered_json& record, bool show_use_count, QWidget* parent)
    : QFrame(parent), data(record)
{
    // The object name must be set before any style is applied, since every card style selects
    // QFrame#prompt_card.
    setObjectName(QStringLiteral("prompt_card"));
    setFixedHeight(CARD_HEIGHT);
    setMouseTracking(true);
    // All three styles are built once here; _restyle only switches between them.
    _normal_style = card_style("transparent");
    _hover_style = card_style(palette::card_hover);
    _selected_style = selected_card_style();
    setStyleSheet(_normal_style);

    // The content layer.
    content_widget = new QWidget(this);
    content_widget->setAttribute(Qt::WA_TranslucentBackground);
    auto* content = new QVBoxLayout(content_widget);
    // The margins leave room inside the card's 10 px rounded border. The content starts 18 px from
    // the left edge.
    content->setContentsMargins(18, 10, 16, 8);
    content->setSpacing(3);

    name_label = plain_label(
        string_field(record, "name"),
        QStringLiteral("color: %1; font-size: 18px; font-weight: 600; background: transparent;")
            .arg(palette::text),
        content_widget);
    // Long texts are cut at the card's edge instead of widening the whole list.
    name_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    content->addWidget(name_label);

    auto* second_row = new QHBoxLayout();
    second_row->setSpacing(8);
    const QString category = string_field(record, "category");
    // An empty category adds no pill, and category_pill stays null.
    if (!category.isEmpty()) {
        category_pill = plain_label(
            category,
            QStringLiteral("background: %1; color: %2; border-radius: 4px; padding: 2px 10px;"
                           " font-size: 13px;")
                .arg(palette::accent_light, palette::text2),
            content_widget);
        second_row->addWidget(category_pill);
    }
    const std::int64_t uses = PromptRecord(record).use_count();
    // A use count of 0, or show_use_count false, adds no label, and use_count_label stays null.
    if (uses > 0 && show_use_count) {
        use_count_label = plain_label(
            QStringLiteral("已用 %1 次").arg(uses),
            QStringLiteral("color: %1; font-size: 13px; background: transparent;").arg(palette::text3),
            content_widget);
        second_row->addWidget(use_count_label);
    }
    second_row->addStretch();
    content->addLayout(second_row);

    const QString excerpt = snippet(string_field(record, "content"));
    // Without a snippet, the stretch keeps the name and the pill row at the top of the
    // fixed-height card.
    if (excerpt.isEmpty()) {
        content->addStretch();
    } else {
        snippet_label = new PillLabel(content_widget);
        snippet_label->setTextFormat(Qt::PlainText);
        snippet_label->setText(excerpt);
        snippet_label->setStyleSheet(
            QStringLiteral("color: %1; font-size: 14px; background: transparent;").arg(palette::text3));
        snippet_label->setWordWrap(false);
        // Ignored again, so a long one-line snippet is cut at the card's edge instead of widening
        // the list.
        snippet_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        content->addWidget(snippet_label);
    }

    // The overlay layer, created second so that it lies above the content.
    overlay = new QFrame(this);
    overlay->setObjectName(QStringLiteral("card_overlay"));
    overlay->setStyleSheet(
        QStringLiteral("QFrame#card_overlay { background: %1; border-radius: 10px; }").arg(palette::overlay));
    // Hidden until enterEvent shows it. Being a child drawn above the content, it would otherwise
    // cover the card at all times.
    overlay->hide();
    auto* buttons = new QHBoxLayout(overlay);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(20);
    buttons->setAlignment(Qt::AlignCenter);

    const QString shape = QStringLiteral("padding: 7px 24px; border-radius: 6px; font-size: 14px;"
                                         " font-weight: 500;");
    // QString::arg with several arguments fills %1, %2 and %3 in order, so `shape` lands at the
    // end of the normal rule.
    const QString primary =
        QStringLiteral("QPushButton { background: %1; color: white; border: none; %3 }"
                       "QPushButton:hover { background: %2; }")
            .arg(palette::accent, palette::accent_hover, shape);
    // Four arguments fill %1 to %4 as text, border, accent and shape. %3, the accent, is used
    // twice: as the hover background and as the hover border.
    const QString secondary =
        QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2; %4 }"
                       "QPushButton:hover { background: %3; color: white; border: 1px solid %3; }")
            .arg(palette::text, palette::border, palette::accent, shape);
    copy_button = overlay_button(QStringLiteral("复制"), primary, overlay);
    edit_button = overlay_button(QStringLiteral("编辑"), secondary, overlay);
    _pb = overlay_button(QStringLiteral("预览"), secondary, overlay);
    // The filter lets this card see the button's own enter and leave events. While the pointer is
    // over a button, the card is not the widget under it.
    _pb->setMouseTracking(true);
    _pb->installEventFilter(this);
    buttons->addWidget(copy_button);
    buttons->addWidget(edit_button);
    buttons->addWidget(_pb);

    // The id is read from `data` when the button is clicked, not when the card is made.
    connect(copy_button, &QPushButton::clicked, this, [this] { Q_EMIT use_requested(id()); });
    connect(edit_button, &QPushButton::clicked, this, [this] { Q_EMIT edit_requested(id()); });
}

void PromptItem::set_selected(bool selected)
{
    _selected = selected;
    _restyle();
}

void PromptItem::show_placeholders(bool on)
{
    // qobject_cast of a null snippet_label gives null, so a card without a snippet ignores this
    // call.
    if (auto* snippet = qobject_cast<PillLabel*>(snippet_label))
        snippet->set_pills(on);
}

void PromptItem::_restyle()
{
    // Selection wins over hover, so the accent ring stays visible while the pointer is over a
    // selected card.
    setStyleSheet(_selected ? _selected_style : _hovered ? _hover_style : _normal_style);
}

QString PromptItem::id() const
{
    return string_field(data, "id");
}

bool PromptItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _pb) {
        // The pointer on the third overlay button asks for a preview, and leaving it asks for the
        // preview to be hidden.
        if (event->type() == QEvent::Enter)
            Q_EMIT preview_requested(id());
        else if (event->type() == QEvent::Leave)
            Q_EMIT preview_hide_requested();
    }
    // The event is not consumed, so the button still gets its own hover styling.
    return QFrame::eventFilter(watched, event);
}

void PromptItem::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Neither layer is in a layout of the card, so both are sized here to cover the card exactly.
    // This keeps the overlay aligned over the content.
    content_widget->setGeometry(0, 0, width(), height());
    overlay->setGeometry(0, 0, width(), height());
}

void PromptItem::enterEvent(QEvent* event)
{
    overlay->show();
    _hovered = true;
    _restyle();
    QFrame::enterEvent(event);
}

void PromptItem::leaveEvent(QEvent* event)
{
    overlay->hide();
    _hovered = false;
    _restyle();
    // Also hides the preview when the pointer leaves the card without passing back out through the
    // button.
    Q_EMIT preview_hide_requested();
    QFrame::leaveEvent(event);
}
