// A use of a prompt: its placeholders filled in, the clipboard, the paste into the window the
// panel was summoned over, and the toast; the preview's edits.
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>

#include "base/qt_text.h"
#include "effects/lightning_effect.h"
#include "library/data_manager.h"
#include "library/prompt_record.h"
#include "library/settings.h"
#include "panel/main_window.h"
#include "panel/panel_popups.h"
#include "panel/paste_sequence.h"
#include "panel/template_use.h"
#include "ui/toast.h"

using namespace nimbrel;

void MainWindow::set_clipboard_loan(ClipboardLoan* loan)
{
    _paste->set_clipboard_loan(loan);
}

void MainWindow::_use_prompt(const QString& id)
{
    const std::string pid = id.toStdString();
    const nlohmann::ordered_json* record = find_prompt(data.prompts, pid);
    if (!record)
        return;
    // At once, or once its fields are filled in; a cancelled field dialog uses nothing.
    _templates->fill(*record, [this, pid](const FilledPrompt& filled) { _paste_prompt(pid, filled); });
}

void MainWindow::_paste_prompt(const std::string& pid, const FilledPrompt& filled)
{
    // A failing save throws from here, before anything else has happened: the crash capture
    // logs it and the panel stays as it is.
    data.increment_use(pid);
    if (!filled.with_selection)
        _put_on_clipboard(filled.text);
    // With the effect on, the lightning flash starts here, as the timeline does.
    const bool lightning = Settings(data.settings).lightning_enabled();
    if (lightning) {
        _lightning = new LightningEffect(_thunder, RandomSource::unseeded());
        _lightning->fire();
    }
    if (!filled.with_selection) {
        _paste->start(lightning);
        return;
    }
    // The text waits for the selection of the window it goes to, taken once that has the focus.
    _paste->start(lightning, [this, complete = filled.with_selection](const std::string& selection) {
        _put_on_clipboard(complete(selection));
    });
}

void MainWindow::_put_on_clipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    // The X terminals paste the PRIMARY selection rather than the clipboard.
    if (_paste->target_chord().primary_selection && QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
}

void MainWindow::_do_paste(KeyInjector::Result result)
{
    // The text is on the clipboard either way; "已粘贴" only when the keys went out.
    const QString text = result == KeyInjector::Result::Failed ? QStringLiteral("已复制")
                                                               : QStringLiteral("已粘贴");
    (new Toast(text))->show_at_cursor();
}

void MainWindow::_preview_prompt(const QString& id)
{
    // Just right of the container's top-right corner.
    _popups->preview(id, container->mapToGlobal(QPoint(container->width(), 0)), _win_h);
}

void MainWindow::_on_preview_saved(const QString& pid, const QString& new_content)
{
    // A failing write throws from here: the crash capture logs it, the list stays, no toast.
    if (!_popups->store_edit(pid, new_content))
        return;
    _build_prompts();
    (new Toast(QStringLiteral("已保存")))->show_at_cursor();
}
