#pragma once

#include <QDialog>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The look that every dialog of Nimbrel wears: a frameless, always-on-top, modal window whose
// only visible part is a white rounded card with a soft shadow, a bold title, and a
// right-aligned row of a secondary and a primary button. No button is the default one.
class CardDialog : public QDialog {
    Q_OBJECT
public:
    // `width` includes the 16 px transparent margin around the card. With an empty title no title
    // label is made (the settings dialog lays out its own top bar).
    CardDialog(QWidget* parent, int width, const QString& title, int title_px,
               double letter_spacing_em = 0.0);

    // The card's content layout (title first; the caller adds fields and the button row).
    QVBoxLayout* content_layout() const { return _content; }
    QFrame* card() const { return _card; }
    QLabel* title_label() const { return _title; }

    static QPushButton* make_primary_button(const QString& text, QWidget* parent = nullptr);
    static QPushButton* make_secondary_button(const QString& text, QWidget* parent = nullptr);
    // A label in the given look, drawn without border.
    static QLabel* make_label(const QString& text, const QString& style, QWidget* parent = nullptr);

    // Appends the button row: a stretch, then the buttons in the order given, spacing 10.
    QHBoxLayout* add_button_row(const QList<QPushButton*>& buttons);

private:
    QFrame* _card = nullptr;
    QVBoxLayout* _content = nullptr;
    QLabel* _title = nullptr;
};
