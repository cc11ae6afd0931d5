#pragma once

#include <QLabel>
#include <QRectF>
#include <QVector>
#include <memory>

class QPainter;

// A label that draws the placeholders of a prompt template ("{{语气}}", "{{date}}") on small
// pills: the accent's light background in a rounded frame of 4 px radius, so that a template is
// seen for one before it is used. The text itself is unchanged and laid out exactly as QLabel
// lays it out; a text without placeholders, or any text while pills are off, is QLabel's alone.
class PillLabel : public QLabel {
    Q_OBJECT
public:
    explicit PillLabel(QWidget* parent = nullptr);
    ~PillLabel() override;

    // Pills are drawn while this is on (the setting `templates`); off by default.
    void set_pills(bool on);
    bool pills() const { return _pills; }

    // Where the pills of the text lie, in the label's coordinates: one rectangle per line a
    // placeholder spans. Empty without pills.
    QVector<QRectF> pill_rects() const;

    // The text laid out as QLabel lays it out, and where its placeholders lie in it.
    class Layout {
    public:
        virtual ~Layout() = default;
        virtual void draw(QPainter& painter, const QColor& color) const = 0;
        // The placeholders' rectangles, one per line each spans, in the label's coordinates.
        QVector<QRectF> pills;
    };

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The current text laid out; null when the label draws no pills.
    const Layout* _layout() const;
    // Where QLabel lays its text out: the contents less margin and indent.
    QRectF _document_rect() const;

    bool _pills = false;
    mutable std::unique_ptr<Layout> _laid_out;
    // What the layout was made from.
    mutable QString _made_text;
    mutable Qt::TextFormat _made_format = Qt::AutoText;
    mutable QFont _made_font;
    mutable QRectF _made_rect;
    mutable Qt::Alignment _made_alignment;
    mutable bool _made_wrap = false;
};
