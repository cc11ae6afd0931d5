#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class DataManager;
class QWidget;
class TemplateFieldsDialog;

namespace nimbrel {

class WindowSystem;

// A prompt's text as a use pastes it.
struct FilledPrompt {
    QString text;
    // Set when the text waits for the selection of the window the person came from, which is
    // taken once that window has the focus back (systems without a selection of their own): it
    // gives the text with that selection.
    std::function<QString(const std::string& selection)> with_selection;
};

// Fills in a template's placeholders when a prompt is used (PromptTemplate): the clipboard's
// text and the selection as they were at the summon, the local date and time, and the fields,
// asked for in a TemplateFieldsDialog at the pointer while the panel is away. The value entered
// last for a field's name is offered again while Nimbrel runs; it is kept nowhere else.
class TemplateUse : public QObject {
    Q_OBJECT
public:
    // `panel` hides while the fields are asked for and is the dialog's parent; `windows` gives
    // the dialog the foreground (may be null). Neither is owned.
    TemplateUse(DataManager& data, QWidget* panel, WindowSystem* windows, QObject* parent = nullptr);
    ~TemplateUse() override;

    // The panel is being summoned: the clipboard's text, and the selection where the system
    // keeps one (X11's PRIMARY), are noted as they are now, before the panel can change them.
    // Only what a prompt of the library uses is read.
    void summoned();
    // The panel has gone: what the summon noted is of no use to a later showing.
    void forget_summon();
    // Finds out, while nothing waits for it, which of the two the library's prompts use.
    void prepare();

    // Fills in the placeholders of `record`'s content and hands the result to `ready`: at once,
    // or, when the prompt has fields, once the field dialog is accepted (never when it is
    // cancelled). With the setting `templates` off, or without placeholders, the content is
    // handed on exactly as stored.
    using Ready = std::function<void(const FilledPrompt&)>;
    void fill(const nlohmann::ordered_json& record, Ready ready);

    // Closes an open field dialog as cancelled.
    void cancel();
    // The field dialog while it is open, else null.
    TemplateFieldsDialog* dialog() const;

    // Tests set the clock and stand in for the system's selection.
    void set_clock(std::function<QDateTime()> now) { _now = std::move(now); }
    using SelectionReader = std::function<std::optional<QString>()>;
    void set_selection_reader(SelectionReader read) { _read_selection = std::move(read); }

Q_SIGNALS:
    // The field dialog was cancelled: nothing is pasted.
    void cancelled();

private:
    struct Noted {
        bool has_clipboard = false;
        QString clipboard;
        bool has_selection = false;
        // No value where the system keeps no selection: it is taken from the window later.
        std::optional<QString> selection;
    };
    void _scan_library();
    Noted _noted_or_now(bool clipboard, bool selection) const;

    DataManager& _data;
    QWidget* _panel;
    WindowSystem* _windows;
    QPointer<TemplateFieldsDialog> _dialog;
    std::map<std::string, std::string> _remembered;
    Noted _noted;
    // Which placeholders the library uses, as of revision _scanned.
    std::optional<std::uint64_t> _scanned;
    bool _library_uses_clipboard = false;
    bool _library_uses_selection = false;
    std::function<QDateTime()> _now;
    SelectionReader _read_selection;
};

}  // namespace nimbrel
