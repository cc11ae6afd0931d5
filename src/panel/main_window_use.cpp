// A use of a prompt: the clipboard, the paste into the window the panel was summoned over,
// and the toast; the preview's edits.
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
#include "ui/toast.h"

using namespace nimbrel;

void MainWindow::_use_prompt(const QString& id)
{
    const std::string pid = id.toStdString();
    // A failing save throws from here, before anything else has happened: the crash capture
    // logs it and the panel stays as it is.
    data.increment_use(pid);
    const nlohmann::ordered_json* record = find_prompt(data.prompts, pid);
    if (!record)
        return;
    const QString content = nimbrel::to_qstring(PromptRecord(*record).content());
    QGuiApplication::clipboard()->setText(content);
    // The X terminals paste the PRIMARY selection rather than the clipboard.
    if (_paste->target_chord().primary_selection && QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(content, QClipboard::Selection);
    // With the effect on, the lightning flash starts here, as the timeline does.
    const bool lightning = Settings(data.settings).lightning_enabled();
    if (lightning) {
        _lightning = new LightningEffect(_thunder, RandomSource::unseeded());
        _lightning->fire();
    }
    _paste->start(lightning);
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
