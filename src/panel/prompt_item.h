#pragma once

#include <QFrame>
#include <QString>

#include <nlohmann/json.hpp>

class QLabel;
class QPushButton;
class QWidget;

// One card of the prompt list: the prompt's name, its category pill, its use count and a
// two-line snippet; while the pointer is over it an overlay offers "复制", "编辑" and "预览".
class PromptItem : public QFrame {
    Q_OBJECT
public:
    explicit PromptItem(const nlohmann::ordered_json& record, bool show_use_count = true,
                        QWidget* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The keyboard's selection: a ring around the card while it is selected.
    void set_selected(bool selected);

    // Draws the snippet's placeholders as pills (the setting `templates`).
    void show_placeholders(bool on);
    bool is_selected() const { return _selected; }

    // The record the card was built from; afterwards only its id is read.
    nlohmann::ordered_json data;
    QWidget* content_widget = nullptr;
    QLabel* name_label = nullptr;
    QFrame* overlay = nullptr;
    QPushButton* _pb = nullptr;

    // Present only when the card shows them (null otherwise).
    QLabel* category_pill = nullptr;
    QLabel* use_count_label = nullptr;
    QLabel* snippet_label = nullptr;
    QPushButton* copy_button = nullptr;
    QPushButton* edit_button = nullptr;

Q_SIGNALS:
    void use_requested(const QString& id);
    void preview_requested(const QString& id);
    void preview_hide_requested();
    void edit_requested(const QString& id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString id() const;
    void _restyle();

    QString _normal_style;
    QString _hover_style;
    QString _selected_style;
    bool _hovered = false;
    bool _selected = false;
};
