/*
 * Builds the settings card and carries the working copy of every setting from the controls into
 * the stored settings. The constructor lays out a top bar, then a body holding a navigation column
 * and a page stack. It builds the pages in the order of _NAV_ITEMS, so each key's position in that
 * list is its stack index. Controls change only member fields. _apply writes them all, saves once,
 * updates the desktop autostart if it differs, and emits signals for a changed hotkey or zoom.
 * _save then accepts, while _do_action closes with an import or export code.
 */
#include "dialogs/settings_dialog.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/error_log.h"
#include "dialogs/key_capture_dialog.h"
#include "hotkey/hotkey_options.h"
#include "library/data_manager.h"
#include "platform/autostart.h"
#include "platform/executable_path.h"
#include "ui/style.h"

using namespace nimbrel;

// The order here must match the order in which the constructor builds the pages, since _nav_to
// turns a key into a stack index by its position in this list.
const QList<QPair<QString, QString>> SettingsDialog::_NAV_ITEMS = {
    {QStringLiteral("外观"), QStringLiteral("appearance")},
    {QStringLiteral("操作"), QStringLiteral("behavior")},
    {QStringLiteral("显示"), QStringLiteral("display")},
    {QStringLiteral("数据"), QStringLiteral("data")},
    {QStringLiteral("公告"), QStringLiteral("about")},
};

namespace {

// This is the item data of the last hotkey box entry, and the stored hotkey id that means the
// captured custom combination is in use.
const char CUSTOM_ID[] = "custom";

// A line 1 px thick in the border colour.
QFrame* make_line(QWidget* parent, bool vertical)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("line"));
    line->setStyleSheet(QStringLiteral("QFrame#line { background: %1; border: none; }").arg(palette::border));
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

}  // namespace

SettingsDialog::SettingsDialog(DataManager& store, QWidget* parent)
    : CardDialog(parent, 620, QString(), 0), dm(store),
      _autostart(platform::make_autostart(executable_path()))
{
    // The top bar and the body set their own margins, so the card's content layout adds no margin
    // and no spacing between them.
    content_layout()->setContentsMargins(0, 0, 0, 0);
    content_layout()->setSpacing(0);
    content_layout()->addWidget(_build_top_bar());
    content_layout()->addWidget(make_line(card(), false));
    // Stretch 1 gives the body all the height that the top bar and the line leave.
    content_layout()->addWidget(_build_body(), 1);

    // _build_body must already have run, since each page is added to _stack; the order of these
    // calls fixes the stack index of each page.
    _build_appearance_page();
    _build_behavior_page();
    _build_display_page();
    _build_data_page();
    _build_about_page();

    // The monitor it opens on: the panel's.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Without a screen the height is worked out for a 900 px screen, which gives 720.
    setFixedSize(620, height_for_screen(screen ? screen->geometry().height() : 900));
    // Opens on the first page, which also gives the navigation buttons their first styles.
    _nav_to(QStringLiteral("appearance"));
}

SettingsDialog::~SettingsDialog() = default;

int SettingsDialog::height_for_screen(int screen_height)
{
    // For example, 1080 px gives 864, which is capped to 720; 768 px gives 614.4, which is
    // truncated to 614.
    return std::min(720, static_cast<int>(screen_height * 0.8));
}

QWidget* SettingsDialog::_build_top_bar()
{
    auto* bar = new QWidget(card());
    bar->setObjectName(QStringLiteral("top_bar"));
    bar->setStyleSheet(QStringLiteral("QWidget#top_bar { background: transparent; }"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(24, 14, 20, 10);
    layout->setSpacing(8);
    layout->addWidget(_sl(QStringLiteral("设置"),
                          QStringLiteral("font-size: 17px; font-weight: 700; color: %1;").arg(palette::text)));
    layout->addStretch();

    auto* save = new QPushButton(QStringLiteral("保存设置"), bar);
    save->setFixedHeight(32);
    save->setCursor(Qt::PointingHandCursor);
    // Keeps this button from becoming the dialog's default button, which Enter would press.
    save->setAutoDefault(false);
    save->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 16px; border: none; border-radius: 6px;"
                                       " font-size: 13px; font-weight: 500; background: %1; color: white; }")
                            .arg(palette::accent));
    connect(save, &QPushButton::clicked, this, [this] { _save(); });
    layout->addWidget(save);

    auto* close = new QPushButton(QStringLiteral("×"), bar);
    close->setObjectName(QStringLiteral("close_btn"));
    close->setFixedSize(36, 36);
    close->setCursor(Qt::PointingHandCursor);
    close->setAutoDefault(false);
    close->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 8px; font-size: 22px;"
                                        " color: %1; background: transparent; }"
                                        "QPushButton:hover { color: %2; background: %3; }")
                             .arg(palette::text2, palette::text, palette::accent_light));
    // Closing rejects without calling _apply, so the working copy is dropped.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close);
    return bar;
}

QWidget* SettingsDialog::_build_body()
{
    auto* body = new QWidget(card());
    body->setObjectName(QStringLiteral("body"));
    body->setStyleSheet(QStringLiteral("QWidget#body { background: transparent; }"));
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* nav = new QFrame(body);
    nav->setObjectName(QStringLiteral("nav"));
    nav->setFixedWidth(108);
    // The column's lower left corner follows the card's rounding.
    nav->setStyleSheet(QStringLiteral("QFrame#nav { background: %1; border: none;"
                                      " border-bottom-left-radius: 12px; }")
                           .arg(palette::sidebar));
    auto* nav_layout = new QVBoxLayout(nav);
    nav_layout->setContentsMargins(8, 12, 8, 12);
    nav_layout->setSpacing(2);
    for (const auto& [caption, key] : _NAV_ITEMS) {
        auto* button = new QPushButton(caption, nav);
        button->setFixedHeight(36);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        // The key is copied for each button so that each lambda keeps its own page key.
        const QString page = key;
        connect(button, &QPushButton::clicked, this, [this, page] { _nav_to(page); });
        nav_layout->addWidget(button);
        // _nav_btns is keyed by page key, which _refresh_nav_styles matches against
        // _active_nav_key.
        _nav_btns.insert(key, button);
    }
    nav_layout->addStretch();
    row->addWidget(nav);
    row->addWidget(make_line(body, true));

    _stack = new QStackedWidget(body);
    _stack->setObjectName(QStringLiteral("pages"));
    _stack->setStyleSheet(QStringLiteral("QStackedWidget#pages { background: transparent; }"));
    row->addWidget(_stack, 1);
    return body;
}

QLabel* SettingsDialog::_sl(const QString& text, const QString& style)
{
    return make_label(text, style + QStringLiteral(" background: transparent;"));
}

QString SettingsDialog::_tog_style(bool active, int font_px)
{
    if (active) {
        return QStringLiteral("QPushButton { border-radius: 8px; font-size: %1px; font-weight: 500;"
                              " background: %2; color: white; border: none; }")
            .arg(font_px)
            .arg(palette::accent);
    }
    return QStringLiteral("QPushButton { border-radius: 8px; font-size: %1px; font-weight: 500;"
                          " background: white; color: %2; border: 1px solid %3; }"
                          "QPushButton:hover { background: %4; }")
        .arg(font_px)
        .arg(palette::text, palette::border, palette::accent_light);
}

void SettingsDialog::_nav_to(const QString& key)
{
    _active_nav_key = key;
    _refresh_nav_styles();
    // An unknown key matches no entry and falls back to index 0, the first page, while no
    // navigation button is shown as active.
    int index = 0;
    for (int i = 0; i < _NAV_ITEMS.size(); ++i) {
        if (_NAV_ITEMS[i].second == key)
            index = i;
    }
    _stack->setCurrentIndex(index);
}

void SettingsDialog::_refresh_nav_styles()
{
    // The base rule leaves its block open; each branch appends the rest of the rule and the
    // closing brace.
    const QString base = QStringLiteral("QPushButton { text-align: left; padding-left: 14px; border: none;"
                                        " border-radius: 8px; font-size: 14px; ");
    for (auto it = _nav_btns.cbegin(); it != _nav_btns.cend(); ++it) {
        if (it.key() == _active_nav_key) {
            it.value()->setStyleSheet(base + QStringLiteral("font-weight: 600; background: %1; color: white; }")
                                                 .arg(palette::sidebar_active));
        } else {
            it.value()->setStyleSheet(base + QStringLiteral("font-weight: 400; background: transparent;"
                                                            " color: %1; }"
                                                            "QPushButton:hover { background: rgba(0, 0, 0, 0.05);"
                                                            " color: %2; }")
                                                 .arg(palette::text2, palette::text));
        }
    }
}

void SettingsDialog::_fill_hotkey_box()
{
    // The box starts from the stored values, not from the working copy.
    const Settings stored_settings(dm.settings);
    const std::string stored = stored_settings.hotkey();
    int selected = -1;
    for (const HotkeyOption& option : HOTKEY_OPTIONS) {
        if (option.id == stored)
            selected = hk->count();
        hk->addItem(QString::fromStdString(option.label), QString::fromStdString(option.id));
    }
    const QString label = QString::fromStdString(stored_settings.custom_hotkey_label().value_or(""));
    // The custom entry is always last; with a stored label it reads as 自定义: followed by that
    // label.
    hk->addItem(label.isEmpty() ? QStringLiteral("自定义快捷键…") : QStringLiteral("自定义: ") + label,
                QString::fromLatin1(CUSTOM_ID));
    _custom_combo = QString::fromStdString(stored_settings.custom_hotkey_combo().value_or(""));
    _custom_label = label;
    if (stored == CUSTOM_ID)
        selected = hk->count() - 1;
    // A stored id that matches no option and is not the custom id leaves selected at -1, so the
    // first entry is chosen.
    _prev_hk_idx = std::max(selected, 0);
    hk->setCurrentIndex(_prev_hk_idx);
    // activated fires only on a user's choice, not on setCurrentIndex, so filling or reverting the
    // box never opens the capture dialog.
    connect(hk, QOverload<int>::of(&QComboBox::activated), this,
            [this](int idx) { _on_hk_combo_changed(idx); });
}

void SettingsDialog::_on_hk_combo_changed(int idx)
{
    // Picking the custom entry opens the key capture even when that entry is already selected, so
    // a combination can be replaced.
    if (hk->itemData(idx).toString() == QLatin1String(CUSTOM_ID)) {
        // The previous label is offered only when a combination already exists.
        KeyCaptureDialog capture(this, _custom_combo.isEmpty() ? QString() : _custom_label);
        const bool accepted = capture.exec() == QDialog::Accepted;
        // Only a non-empty captured combination replaces the stored one; a missing label becomes
        // empty.
        if (accepted && capture.result_combo && !capture.result_combo->isEmpty()) {
            _custom_combo = *capture.result_combo;
            _custom_label = capture.result_label.value_or(QString());
            hk->setItemText(idx, QStringLiteral("自定义: ") + _custom_label);
        } else if (_custom_combo.isEmpty()) {
            const QSignalBlocker blocker(hk);
            hk->setCurrentIndex(_prev_hk_idx);
            return;
        }
    }
    // Remembers the entry to fall back to if a later capture is cancelled.
    _prev_hk_idx = idx;
}

void SettingsDialog::_apply()
{
    SettingsWriter settings(dm.settings);
    const std::string id = hk->currentData().toString().toStdString();
    const std::string combo = _custom_combo.toStdString();
    // The custom id counts only when a combination has been captured; its combination and label
    // are then written even if unchanged.
    const bool custom_armed = id == CUSTOM_ID && !combo.empty();
    // Both comparisons see the values stored before anything is written.
    const bool hotkey_change = (!id.empty() && id != settings.hotkey()) ||
                               (custom_armed && settings.custom_hotkey_combo() != combo);
    // A zoom within 0.01 of the stored one counts as unchanged, so 1.0 against a stored 1.005
    // writes and emits nothing.
    const bool zoom_change = std::abs(_sz - settings.zoom()) > 0.01;

    if (hotkey_change)
        settings.set_hotkey(id);
    if (zoom_change)
        settings.set_zoom(_sz);
    if (custom_armed) {
        settings.set_custom_hotkey_combo(combo);
        settings.set_custom_hotkey_label(_custom_label.toStdString());
    }
    // These fields are written every time, whether or not they changed.
    settings.set_show_use_count(_suc);
    settings.set_markdown_render(_md);
    settings.set_cat_click_mode(_ccm);
    settings.set_font_size(_fs);
    settings.set_snap_enabled(_snap);
    settings.set_lightning_enabled(_le);
    // Written only once changed, so that a file that never had the key keeps its bytes.
    if (_tpl != settings.templates())
        settings.set_templates(_tpl);
    settings.set_ai_links(_ai);
    // Saves once, after every field is set; the autostart and the signals come only after this
    // returns.
    dm.save();
    // The autostart state is compared with the platform's current state, not with the settings
    // map. A failure only goes to the error log, and the rest of _apply still runs.
    if (_as != _autostart->enabled()) {
        const std::string failure = _autostart->set_enabled(_as);
        if (!failure.empty())
            log_error(std::string(_as ? "Cannot switch on" : "Cannot switch off")
                      + " starting with the desktop: " + failure);
    }

    // The signal carries the selected id, which for a custom hotkey is the custom id, not the
    // combination.
    if (hotkey_change)
        Q_EMIT hotkey_changed(QString::fromStdString(id));
    if (zoom_change)
        Q_EMIT zoom_changed(_sz);
}

void SettingsDialog::_save()
{
    _apply();
    // accept runs only after _apply has returned.
    accept();
}

void SettingsDialog::_do_action(int rc)
{
    _apply();
    // Closes with RESULT_IMPORT or RESULT_EXPORT, which differ from QDialog's Accepted and
    // Rejected. The working copy is applied first, so pending changes are kept when the caller
    // imports or exports.
    done(rc);
}
