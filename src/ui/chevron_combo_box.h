#pragma once

#include <QComboBox>

// A combo box in the text-field look of the card dialogs that draws a thin chevron where the
// style sheet leaves the arrow out. With `accent_focus` its frame turns `accent` while it has the
// focus, as a text field's does.
class ChevronComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChevronComboBox(QWidget* parent = nullptr, bool accent_focus = false);

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
