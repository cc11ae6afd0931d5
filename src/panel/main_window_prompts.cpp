// The prompt list and use-and-paste.
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "ui/style.h"
#include "ui/toast.h"
#include "library/data_manager.h"
#include "panel/card_feed.h"
#include "base/delay_scheduler.h"
#include "panel/main_window.h"
#include "panel/prompt_item.h"
#include "platform/key_injector.h"
#include "platform/window_system.h"

using namespace nimbrel;
using Json = DataManager::Json;

namespace {

// A use: the paste follows the hide after this long, so the target has the focus back.
constexpr int PASTE_DELAY_MS = 150;
// With the lightning effect the panel stays through the first part of the flash.
constexpr int LIGHTNING_HIDE_MS = 300;
// The paste is scheduled 150 ms after the 300 ms hide, which is the same gap PASTE_DELAY_MS leaves
// on the plain path.
constexpr int LIGHTNING_PASTE_MS = 450;
// Bringing the paste target back to the foreground: checked every 10 ms, for at most 100 ms.
constexpr int FOCUS_STEP_MS = 10;
// With 10 ms steps this gives at most ten re-checks. After that the paste goes to whichever window
// has the focus.
constexpr int FOCUS_WAIT_MS = 100;
// A modifier still held (the Alt of the hotkey, a Shift) would turn Ctrl+V into another
// shortcut: wait for its release every 20 ms, for at most 500 ms.
constexpr int MODIFIER_STEP_MS = 20;
// This gives at most 25 re-checks. After that the paste goes out even with a modifier still down.
constexpr int MODIFIER_WAIT_MS = 500;

// A settings value that is not an object, a missing key and a non-boolean value all give the
// fallback, so a string such as "true" counts as absent.
bool setting_flag(const Json& settings, const char* key, bool fallback)
{
    if (!settings.is_object())
        return fallback;
    const auto it = settings.find(key);
    return it != settings.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// A record without a string id yields "", and that value goes into the feed's id list as it is.
std::string id_of(const Json& record)
{
    const auto it = record.find("id");
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Compares against the stored string by reference, without copying it. A missing or non-string id
// never matches, not even an empty id.
bool has_id(const Json& record, const std::string& id)
{
    const auto it = record.find("id");
    return it != record.end() && it->is_string() && it->get_ref<const std::string&>() == id;
}

// Linear search in which the first record with the id wins. The pointer is only valid until the
// vector is next changed.
const Json* find_prompt(const std::vector<Json>& prompts, const std::string& id)
{
    const auto it = std::find_if(prompts.begin(), prompts.end(),
                                 [&](const Json& record) { return has_id(record, id); });
    return it == prompts.end() ? nullptr : &*it;
}

// The frame is a child of parent, so Qt deletes it when the cleared layout's widgets go.
QFrame* spacer_frame(int height, const char* background, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFixedHeight(height);
    frame->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(QLatin1String(background)));
    return frame;
}

// A missing injector counts as nothing held, so the modifier wait is skipped.
bool modifiers_held(KeyInjector* keys)
{
    if (!keys)
        return false;
    try {
        return keys->modifiers_held();
    } catch (const std::exception&) {
        return false;  // unknown: paste rather than wait for nothing
    }
}

}  // namespace

// Rebuilds the list from scratch: it clears the layout, stops any feed run, queries the store with
// the current category, search text and sort, builds the first screen of cards, and hands every id
// to the feed to continue.
void MainWindow::_build_prompts()
{
    _clear(prompt_inner);
    // The old button went with the cleared layout. The pointer stays null until
    // _finish_prompt_list makes a new button.
    _add_prompt_btn = nullptr;
    // The feed is made once and reused by every rebuild. Its callbacks append the cards of a batch
    // and close the list once the ids run out.
    if (!_card_feed) {
        _card_feed = new CardFeed(
            prompt_area, [this](const std::vector<std::string>& ids) { _append_cards(ids); },
            [this] { _finish_prompt_list(false); }, this);
    }
    // Stopping the feed first keeps a pending batch from the previous list from being appended to
    // this one.
    _card_feed->stop();

    std::optional<std::string> category;
    if (active_cat)
        category = active_cat->toStdString();
    const std::vector<Json*> found =
        data.get_prompts(category, search_text.toStdString(), sort_by.toStdString());
    // The setting is read once per rebuild, so every card of this list uses the same value,
    // including the cards the feed adds later.
    _show_use_count = setting_flag(data.settings, "show_use_count", true);

    if (found.empty()) {
        _finish_prompt_list(true);
        return;
    }
    // The first screen at once; the feed adds the next one right after the panel is laid out
    // and more as the list is scrolled.
    const int viewport = std::max(prompt_area->viewport()->height(), _win_h - 52);
    const std::size_t made =
        std::min(found.size(), static_cast<std::size_t>(CardFeed::cards_per_screen(viewport)));
    for (std::size_t i = 0; i < made; ++i)
        _add_card(*found[i], i == 0);
    std::vector<std::string> ids;
    ids.reserve(found.size());
    for (const Json* record : found)
        ids.push_back(id_of(*record));
    // The feed gets every id, including those already shown, plus the count made, so it continues
    // from index made.
    _card_feed->start(std::move(ids), made);
}

// Every card except the first is preceded by a 6 px gap, a 1 px border line and another 6 px gap.
// The id is captured by value for the context menu.
void MainWindow::_add_card(const Json& record, bool first)
{
    if (!first) {
        prompt_inner->addWidget(spacer_frame(6, "transparent", prompt_widget));
        prompt_inner->addWidget(spacer_frame(1, palette::border, prompt_widget));
        prompt_inner->addWidget(spacer_frame(6, "transparent", prompt_widget));
    }
    auto* card = new PromptItem(record, _show_use_count, prompt_widget);
    connect(card, &PromptItem::use_requested, this, &MainWindow::_use_prompt);
    connect(card, &PromptItem::preview_requested, this, &MainWindow::_preview_prompt);
    connect(card, &PromptItem::preview_hide_requested, this, &MainWindow::_preview_hide);
    connect(card, &PromptItem::edit_requested, this,
            [this](const QString& id) { _edit_prompt_by_id(id); });
    card->setContextMenuPolicy(Qt::CustomContextMenu);
    const QString id = QString::fromStdString(id_of(record));
    connect(card, &QWidget::customContextMenuRequested, this,
            [this, id](const QPoint& pos) { _ctx_menu(id, pos); });
    prompt_inner->addWidget(card);
}

// Resolves ids against the current data.prompts rather than pointers from the earlier query,
// because the store may have changed between feed batches.
void MainWindow::_append_cards(const std::vector<std::string>& ids)
{
    // The string_view keys point into records of data.prompts, so the map is only valid within
    // this call.
    std::unordered_map<std::string_view, const Json*> by_id;
    by_id.reserve(data.prompts.size());
    for (const Json& record : data.prompts) {
        const auto it = record.find("id");
        if (it != record.end() && it->is_string())
            by_id.emplace(it->get_ref<const std::string&>(), &record);
    }
    for (const std::string& id : ids) {
        const auto it = by_id.find(id);
        if (it != by_id.end())  // gone since the list was built: nothing to show
            _add_card(*it->second, false);
    }
}

// Closes the list with a stretch and the add button. An empty list centres the button between two
// stretches, and a full list puts it at the bottom.
void MainWindow::_finish_prompt_list(bool empty)
{
    // An empty category with no search shows only the add button, with no "not found" label.
    if (empty && !search_text.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("未找到匹配"), prompt_widget);
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; padding: 40px 60px 10px 60px;")
                                .arg(palette::text3));
        prompt_inner->addWidget(none);
    }
    prompt_inner->addStretch();
    _add_prompt_btn = new QPushButton(QStringLiteral("添加提示词"), prompt_widget);
    _add_prompt_btn->setCursor(Qt::PointingHandCursor);
    _add_prompt_btn->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; padding: 10px;"
                       " font-size: 14px; color: %1; }"
                       "QPushButton:hover { color: %2; }")
            .arg(palette::text2, palette::text));
    connect(_add_prompt_btn, &QPushButton::clicked, this, [this] { _add_prompt_in_cat(); });
    if (empty) {
        prompt_inner->addWidget(_add_prompt_btn, 0, Qt::AlignHCenter);
        prompt_inner->addStretch();
    } else {
        prompt_inner->addWidget(_add_prompt_btn);
    }
}

// 0 means there is no target. That is the case when there is no window system or when the panel
// itself has the focus, and it makes _paste_when_ready skip the focus wait.
void MainWindow::_remember_paste_target()
{
    _paste_target = windows ? windows->focused_window() : 0;
    if (_paste_target != 0 && _paste_target == static_cast<quint64>(internalWinId()))
        _paste_target = 0;
}

// Created on first use and parented to the window, so Qt deletes it along with the window.
DelayScheduler& MainWindow::_delays()
{
    if (!_scheduler)
        _scheduler = new DelayScheduler(this);
    return *_scheduler;
}

void MainWindow::_use_prompt(const QString& id)
{
    const std::string pid = id.toStdString();
    // A failing save throws from here, before anything else has happened: the crash capture
    // logs it and the panel stays as it is.
    data.increment_use(pid);
    // The lookup comes after counting. If the id is gone, nothing is copied, hidden or pasted.
    const Json* record = find_prompt(data.prompts, pid);
    if (!record)
        return;
    const auto content = record->find("content");
    QGuiApplication::clipboard()->setText(
        content != record->end() && content->is_string()
            ? QString::fromStdString(content->get<std::string>())
            : QString());

    // Taken by value now, so a summon that records a new target before the timers fire does not
    // redirect this paste.
    const quint64 target = _paste_target;
    if (setting_flag(data.settings, "lightning_enabled", false)) {
        _delays().after(LIGHTNING_HIDE_MS, [this] { hide(); });
        _delays().after(LIGHTNING_PASTE_MS, [this, target] { _paste_when_ready(target, 0, 0); });
    } else {
        hide();
        _delays().after(PASTE_DELAY_MS, [this, target] { _paste_when_ready(target, 0, 0); });
    }
}

// Two waits chained through the scheduler. The first waits until the target has the focus (for at
// most 100 ms), and the second until no modifier is held (for at most 500 ms). For example, focus
// arriving after 30 ms and Alt released 40 ms later paste after about 70 ms.
void MainWindow::_paste_when_ready(quint64 target, int focus_waited_ms, int modifiers_waited_ms)
{
    if (target != 0 && windows && focus_waited_ms < FOCUS_WAIT_MS &&
        windows->focused_window() != target) {
        // The foreground is forced only on the first check; later steps only look.
        if (focus_waited_ms == 0)
            windows->force_foreground(target);
        // [=] copies the counters, so each step is a fresh call with the larger count.
        _delays().after(FOCUS_STEP_MS, [=] {
            _paste_when_ready(target, focus_waited_ms + FOCUS_STEP_MS, modifiers_waited_ms);
        });
        return;
    }
    if (modifiers_waited_ms < MODIFIER_WAIT_MS && modifiers_held(kb_controller)) {
        _delays().after(MODIFIER_STEP_MS, [=] {
            _paste_when_ready(target, focus_waited_ms, modifiers_waited_ms + MODIFIER_STEP_MS);
        });
        return;
    }
    _do_paste();
}

// Ctrl down, V down, V up, Ctrl up. The two flags record which keys are down at the moment
// anything throws.
void MainWindow::_do_paste()
{
    using Key = KeyInjector::Key;
    if (kb_controller) {
        bool control_down = false;
        bool v_down = false;
        try {
            kb_controller->press(Key::Control);
            control_down = true;
            kb_controller->press(Key::V);
            v_down = true;
            kb_controller->release(Key::V);
            v_down = false;
            kb_controller->release(Key::Control);
            control_down = false;
        } catch (const std::exception&) {
            // The paste is given up, but no key may stay held down in the system.
            try {
                if (v_down)
                    kb_controller->release(Key::V);
                if (control_down)
                    kb_controller->release(Key::Control);
            } catch (const std::exception&) {
            }
        }
    }
    (new Toast(QStringLiteral("已粘贴")))->show_at_cursor();
}

// The preview side panel is not built yet: resting on "预览" shows nothing, and there is
// nothing to hide.
void MainWindow::_preview_prompt(const QString&) {}
void MainWindow::_preview_hide() {}
