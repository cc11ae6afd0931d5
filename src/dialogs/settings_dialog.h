#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <memory>
#include <utility>

#include "library/settings.h"
#include "ui/card_dialog.h"

class DataManager;
namespace nimbrel::platform {
class Autostart;
}
class QComboBox;
class QScrollArea;
class QStackedWidget;

// The settings: a card with a top bar ("保存设置", "×"), a navigation column of five pages and
// a scrollable page area. Every control changes a working copy taken at creation; applying it
// ("保存设置" or a data button) writes the settings map once and then announces a changed hotkey
// and a changed zoom. The pages are built in settings_dialog_pages.cpp.
class SettingsDialog : public CardDialog {
    Q_OBJECT
public:
    // `dm` is shared with the panel, not owned.
    explicit SettingsDialog(DataManager& dm, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    static constexpr int RESULT_IMPORT = 100;
    static constexpr int RESULT_EXPORT = 101;
    // The pages in order, as (caption, key).
    static const QList<QPair<QString, QString>> _NAV_ITEMS;

    // The fixed height on a primary screen `screen_height` high: 80 % of it, truncated, at most
    // 720.
    static int height_for_screen(int screen_height);

    // A label in the given look, drawn without border.
    static QLabel* _sl(const QString& text, const QString& style);
    // The look of a choice button; the zoom presets use 15 px text.
    static QString _tog_style(bool active, int font_px = 14);

    void _nav_to(const QString& key);
    void _refresh_nav_styles();

    // Set and refresh of each choice group.
    void _sel_sz(double zoom);
    void _rfsz();
    void _set_fs(const std::string& size);
    void _rffs();
    void _set_ccm(bool click);
    void _rfc();
    void _set_snap(bool on);
    void _rfsn();
    void _set_suc(bool on);
    void _rft();
    void _set_md(bool on);
    void _rfm();
    void _set_le(bool on);
    void _rfle();
    // Placeholders filled in at use (the setting `templates`).
    void _set_tpl(bool on);
    void _rftpl();
    // Start with the desktop: the switch of the "操作" page, applied with the settings.
    void _set_as(bool on);
    void _rfas();

    void _on_hk_combo_changed(int idx);
    // Writes the working copy into the settings map, saves once, then announces the changes.
    // A failing save throws before any announcement.
    void _apply();
    void _save();
    void _do_action(int rc);

    // The link list editor of the "操作" page.
    void _rebuild_ai();
    void _del_ai(int idx);
    void _add_ai();

Q_SIGNALS:
    void hotkey_changed(const QString& id);
    void zoom_changed(double zoom);

private:
    friend class TestSettingsDialog;

    QWidget* _build_top_bar();
    QWidget* _build_body();
    // A new scrollable page added to the stack, and its content layout.
    std::pair<QScrollArea*, QVBoxLayout*> _make_page();
    QFrame* _div();
    void _build_appearance_page();
    void _build_behavior_page();
    void _build_display_page();
    void _build_data_page();
    void _build_about_page();
    void _fill_hotkey_box();
    void _build_link_section(QVBoxLayout* page);
    // A choice button of `w` × `h` in `row`; a click runs `on_click`.
    QPushButton* _choice(QHBoxLayout* row, const QString& text, int w, int h,
                         std::function<void()> on_click);
    // A row of choice buttons followed by a stretch, added to `page`.
    QHBoxLayout* _choice_row(QVBoxLayout* page);

    DataManager& dm;

    // The working copy.
    double _sz = 1.0;
    std::string _fs;  // an unknown stored value is kept and written back unchanged
    bool _ccm = false;
    bool _snap = true;
    bool _suc = true;
    bool _md = true;
    bool _le = false;
    bool _tpl = true;
    QString _custom_combo;
    QString _custom_label;
    std::vector<nimbrel::LinkRecord> _ai;
    std::unique_ptr<nimbrel::platform::Autostart> _autostart;
    bool _as = false;

    QComboBox* hk = nullptr;
    int _prev_hk_idx = 0;
    QList<QPair<QPushButton*, double>> _sz_btns;
    QPushButton* _fs_default = nullptr;
    QPushButton* _fs_large = nullptr;
    QPushButton* _ccm_hover = nullptr;
    QPushButton* _ccm_click = nullptr;
    QPushButton* _snap_on = nullptr;
    QPushButton* _snap_off = nullptr;
    QPushButton* _as_on = nullptr;
    QPushButton* _as_off = nullptr;
    QPushButton* _tb_on = nullptr;
    QPushButton* _tb_off = nullptr;
    QPushButton* _md_on = nullptr;
    QPushButton* _md_off = nullptr;
    QPushButton* _le_on = nullptr;
    QPushButton* _le_off = nullptr;
    QPushButton* _tpl_on = nullptr;
    QPushButton* _tpl_off = nullptr;
    QMap<QString, QPushButton*> _nav_btns;
    QString _active_nav_key;
    QStackedWidget* _stack = nullptr;
    QVBoxLayout* _ai_lo = nullptr;
};
