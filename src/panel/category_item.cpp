/*
 * Builds one sidebar row as a fixed 44 px frame: a name label that takes the spare width and a
 * count label at its natural width, both styled by is_active. A caller that changes is_active
 * calls _apply_style next, which restyles both labels and then elides again, since a change of
 * weight or size changes the text's width. The full name is kept apart from the label's text, so
 * each elision starts from the whole name, not from an already shortened one.
 */
#include "panel/category_item.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "ui/style.h"

using namespace nimbrel;

CategoryItem::CategoryItem(const QString& name, int count, bool active, QWidget* parent)
    : QFrame(parent), cat_name(name), is_active(active), _full_name(name)
{
    setObjectName(QStringLiteral("category_item"));
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QFrame#category_item { background: transparent; border: none;"
                                 " border-radius: 8px; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 12, 0);
    layout->setSpacing(4);
    label = new QLabel(name, this);
    // The name yields its width to the count; _elide_name shortens what no longer fits.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    count_label = new QLabel(QString::number(count), this);
    layout->addWidget(label, 1);
    layout->addWidget(count_label);
    _apply_style();
}

void CategoryItem::_apply_style()
{
    if (is_active) {
        label->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 16px; font-weight: 500;"
                                            " background: transparent; border: none; }"));
        count_label->setStyleSheet(QStringLiteral("QLabel { color: rgba(255, 255, 255, 0.55);"
                                                  " font-size: 13px; background: transparent;"
                                                  " border: none; }"));
    } else {
        label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 16px; font-weight: normal;"
                                            " background: transparent; border: none; }")
                                 .arg(palette::text));
        count_label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px;"
                                                  " background: transparent; border: none; }")
                                       .arg(palette::text3));
    }
    _elide_name();
}

void CategoryItem::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    _elide_name();
}

void CategoryItem::_elide_name()
{
    // Polishing first applies the style sheet's font size, so the metrics measure the font the
    // label will draw with.
    label->ensurePolished();
    const int width = label->width();
    // Before the row is laid out the label's width is 0; the full name stays until a resize gives
    // it a real width.
    const QString shown = width > 0 ? label->fontMetrics().elidedText(_full_name, Qt::ElideRight, width)
                                    : _full_name;
    label->setText(shown);
    // The tooltip carries the full name only while the shown text is shortened; an empty string
    // clears it.
    label->setToolTip(shown == _full_name ? QString() : _full_name);
}

void CategoryItem::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}
