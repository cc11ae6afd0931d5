#include "panel/template_use.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <memory>

#include "base/qt_text.h"
#include "dialogs/template_fields_dialog.h"
#include "library/data_manager.h"
#include "library/prompt_record.h"
#include "library/prompt_template.h"
#include "library/settings.h"
#include "platform/window_system.h"

namespace nimbrel {

namespace {

// The selection as the system keeps it (X11's PRIMARY), or no value where it keeps none: there
// the selection is taken from the window itself, after the panel has gone.
std::optional<QString> system_selection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return std::nullopt;
    // Nimbrel's own, left by a paste into an X terminal: nothing the person selected.
    if (clipboard->ownsSelection())
        return QString();
    return clipboard->text(QClipboard::Selection);
}

QString clipboard_text()
{
    return QGuiApplication::clipboard()->text();
}

}  // namespace

TemplateUse::TemplateUse(DataManager& data, QWidget* panel, WindowSystem* windows, QObject* parent)
    : QObject(parent),
      _data(data),
      _panel(panel),
      _windows(windows),
      _now([] { return QDateTime::currentDateTime(); }),
      _read_selection(system_selection)
{
}

TemplateUse::~TemplateUse() = default;

void TemplateUse::_scan_library()
{
    if (_scanned == _data.revision())
        return;
    bool clipboard = false;
    bool selection = false;
    for (const OrderedJson& record : _data.prompts) {
        const std::string_view content = PromptRecord(record).content();
        if (content.find("{{") == std::string_view::npos)
            continue;
        const PromptTemplate tpl(content);
        clipboard = clipboard || tpl.uses(TemplateSource::Clipboard);
        selection = selection || tpl.uses(TemplateSource::Selection);
        if (clipboard && selection)
            break;
    }
    _library_uses_clipboard = clipboard;
    _library_uses_selection = selection;
    _scanned = _data.revision();
}

void TemplateUse::prepare()
{
    if (Settings(_data.settings).templates())
        _scan_library();
}

void TemplateUse::summoned()
{
    _noted = {};
    if (!Settings(_data.settings).templates())
        return;
    // Reading another program's clipboard waits for that program: only what is used is read.
    _scan_library();
    if (_library_uses_clipboard) {
        _noted.has_clipboard = true;
        _noted.clipboard = clipboard_text();
    }
    if (_library_uses_selection) {
        _noted.has_selection = true;
        _noted.selection = _read_selection();
    }
}

void TemplateUse::forget_summon()
{
    _noted = {};
}

TemplateUse::Noted TemplateUse::_noted_or_now(bool clipboard, bool selection) const
{
    Noted values = _noted;
    // The panel came into view without a summon (a docked panel revealed): read them now.
    if (clipboard && !values.has_clipboard) {
        values.has_clipboard = true;
        values.clipboard = clipboard_text();
    }
    if (selection && !values.has_selection) {
        values.has_selection = true;
        values.selection = _read_selection();
    }
    return values;
}

void TemplateUse::fill(const OrderedJson& record, Ready ready)
{
    const std::string_view content = PromptRecord(record).content();
    if (!Settings(_data.settings).templates() || content.find("{{") == std::string_view::npos) {
        ready({to_qstring(content), {}});
        return;
    }
    auto tpl = std::make_shared<const PromptTemplate>(content);
    if (!tpl->is_template()) {
        ready({to_qstring(content), {}});
        return;
    }

    const Noted noted = _noted_or_now(tpl->uses(TemplateSource::Clipboard), tpl->uses(TemplateSource::Selection));
    TemplateValues values;
    values.clipboard = to_utf8(noted.clipboard);
    const bool selection_later = tpl->uses(TemplateSource::Selection) && !noted.selection;
    if (noted.selection)
        values.selection = to_utf8(*noted.selection);

    // The date and time are those of the paste, after the fields are filled.
    const auto finish = [this, tpl, values, selection_later, ready](const std::vector<std::string>& fields) {
        TemplateValues now = values;
        now.fields = fields;
        const QDateTime at = _now();
        now.date = to_utf8(at.toString(QStringLiteral("yyyy-MM-dd")));
        now.time = to_utf8(at.toString(QStringLiteral("HH:mm")));
        FilledPrompt filled;
        if (selection_later) {
            filled.with_selection = [tpl, now](const std::string& selection) {
                TemplateValues with = now;
                with.selection = selection;
                return to_qstring(tpl->fill(with));
            };
        } else {
            filled.text = to_qstring(tpl->fill(now));
        }
        ready(filled);
    };
    if (tpl->fields().empty()) {
        finish({});
        return;
    }

    cancel();
    const std::string_view name = PromptRecord(record).name();
    auto* dialog = new TemplateFieldsDialog(name.empty() ? QStringLiteral("填写内容") : to_qstring(name),
                                            tpl->fields(), _remembered, _panel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, tpl, finish] {
        const std::vector<std::string> entered = dialog->values();
        for (std::size_t i = 0; i < entered.size() && i < tpl->fields().size(); ++i)
            _remembered[tpl->fields()[i].name] = entered[i];
        finish(entered);
    });
    connect(dialog, &QDialog::rejected, this, &TemplateUse::cancelled);
    _dialog = dialog;
    const QScreen* screen = QGuiApplication::primaryScreen();
    dialog->place_at(QCursor::pos(), screen ? screen->geometry() : QRect());
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    if (_windows)
        _windows->force_foreground(static_cast<WindowId>(dialog->winId()));
    // Shown first, so that the activation passes from the panel to the dialog.
    _panel->hide();
}

TemplateFieldsDialog* TemplateUse::dialog() const
{
    return _dialog;
}

void TemplateUse::cancel()
{
    if (!_dialog)
        return;
    // Another use or a summon takes over: nothing to give the focus back to.
    _dialog->disconnect(this);
    _dialog->reject();
    _dialog = nullptr;
}

}  // namespace nimbrel
