#include "ui/chevron_combo_box.h"

#include <QListView>
#include <algorithm>
#include <QPainter>
#include <QPolygonF>
#include <QStyledItemDelegate>

#include "ui/style.h"
#include "ui/translucency.h"
#include "ui/window_position.h"

using namespace nimbrel;

ChevronComboBox::ChevronComboBox(QWidget* parent, bool accent_focus) : QComboBox(parent)
{
    setEditable(false);
    setCursor(Qt::PointingHandCursor);
    // The drop-down list wears the menu look: a list view with a styled delegate (the default
    // one ignores item rules), on a frameless, translucent popup so that its corners are round.
    auto* list = new QListView(this);
    list->setMouseTracking(true);
    setView(list);
    setItemDelegate(new QStyledItemDelegate(this));
    // Set on the list itself: given to the box, the rules never reached its popup.
    list->setStyleSheet(
        QStringLiteral("QListView { background: %1; border: 1px solid %2; border-radius: 10px;"
                       " padding: 6px; outline: none; }"
                       "QListView::item { padding: 8px 24px; border-radius: 6px; font-size: 15px;"
                       " color: %3; background: transparent; }"
                       "QListView::item:hover, QListView::item:selected { background: %4; color: %3; }")
            .arg(palette::bg, palette::border, palette::text, palette::accent_light));
    QWidget* popup = view()->window();
    popup->setWindowFlags(popup->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // Without a compositor the see-through margin around the list would show black: the popup
    // is then opaque, in the colour of the cards it opens over.
    const bool see_through = translucency_available();
    if (see_through)
        popup->setAttribute(Qt::WA_TranslucentBackground);
    popup->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; }")
                             .arg(see_through ? QStringLiteral("transparent") : QString(palette::bg)));
    // The field look frames the whole box, without a focus rectangle; the chevron is drawn by
    // the box itself.
    QString style = QStringLiteral("QComboBox { combobox-popup: 0; outline: none; }"
                                   "QComboBox::drop-down { border: none; width: 32px; }"
                                   "QComboBox::down-arrow { image: none; width: 0; height: 0; }");
    if (accent_focus)
        style += QStringLiteral("QComboBox:focus { border: 1px solid %1; }").arg(palette::accent);
    else
        style += QStringLiteral("QComboBox:focus { border: 1px solid %1; }").arg(palette::border);
    setStyleSheet(style);
}

void ChevronComboBox::showPopup()
{
    // The list is placed from where Qt believes the dialog is, which may be stale.
    settle_window_position(window());
    QComboBox::showPopup();
    // Qt sizes the popup without the list's padding: grow it to hold the entries it shows.
    QAbstractItemView* list = view();
    QWidget* popup = list->window();
    int rows = 0;
    for (int i = 0; i < std::min(count(), maxVisibleItems()); ++i)
        rows += list->sizeHintForRow(i);
    const int needed = rows + (list->height() - list->viewport()->height()) + (popup->height() - list->height());
    if (popup->height() < needed)
        popup->resize(popup->width(), needed);
}

void ChevronComboBox::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(palette::text2), 1.5));
    const QPointF centre(width() - 20, height() / 2.0);
    painter.drawPolyline(QPolygonF({centre + QPointF(-4.5, -2.0), centre + QPointF(0, 2.5),
                                    centre + QPointF(4.5, -2.0)}));
}
