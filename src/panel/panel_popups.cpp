/*
 * Connects the panel's two popups to the library: previews read the prompt and the current
 * settings from DataManager each time they open, and edits from the side panel are written back
 * through it.
 */
#include "panel/panel_popups.h"

#include "library/data_manager.h"
#include "library/prompt_record.h"
#include "library/settings.h"
#include "popups/ai_links_popup.h"
#include "popups/preview_popup.h"

namespace nimbrel {

PanelPopups::PanelPopups(DataManager& data, QObject* parent)
    : QObject(parent),
      _data(data),
      _preview(std::make_unique<PreviewPopup>()),
      _links(std::make_unique<AILinksPopup>())
{
}

// Defined here, where PreviewPopup and AILinksPopup are complete types, so that the unique_ptrs
// can delete them.
PanelPopups::~PanelPopups() = default;

void PanelPopups::set_scheduler(DelayScheduler* scheduler)
{
    _preview->set_scheduler(scheduler);
    _links->set_scheduler(scheduler);
}

void PanelPopups::preview(const QString& pid, const QPoint& anchor, int panel_height)
{
    const OrderedJson* record = find_prompt(_data.prompts, pid.toStdString());
    if (!record)
        return;
    // Both settings are read anew on each preview, so a change shows at the next hover.
    _preview->set_markdown_enabled(Settings(_data.settings).markdown_render());
    _preview->set_templates_enabled(Settings(_data.settings).templates());
    const std::string_view content = PromptRecord(*record).content();
    // The view's size is passed explicitly, so the text needs no terminating null.
    _preview->show_beside(QString::fromUtf8(content.data(), static_cast<int>(content.size())),
                          anchor, panel_height, pid);
}

bool PanelPopups::store_edit(const QString& pid, const QString& content)
{
    return _data.set_prompt_content(pid.toStdString(), content.toStdString());
}

void PanelPopups::show_links(QWidget* button)
{
    _links->set_links(Settings(_data.settings).ai_links());
    _links->show_below(button);
}

void PanelPopups::hide_all()
{
    _links->hide();
    _preview->hide_now();
}

bool PanelPopups::is_popup(const QWidget* window) const
{
    return window && (window == _preview.get() || window == _links.get());
}

}  // namespace nimbrel
