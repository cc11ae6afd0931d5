// The five pages of the settings dialog, their choice groups and the link list editor.
#include "dialogs/settings_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "dialogs/add_link_dialog.h"
#include "library/data_manager.h"
#include "platform/autostart.h"
#include "popups/web_browser.h"
#include "ui/chevron_combo_box.h"
#include "ui/clear_layout.h"
#include "ui/style.h"

using namespace nimbrel;

namespace {

// Where the announcements will be until Nimbrel has a page of its own: a reserved name that
// leads nowhere.
const char ANNOUNCEMENT_URL[] = "https://nimbrel.example/notice";

QString section_style()
{
    return QStringLiteral("font-size: 15px; font-weight: 600; color: %1;").arg(palette::text);
}

QString description_style()
{
    return QStringLiteral("font-size: 14px; color: %1;").arg(palette::text2);
}

}  // namespace

std::pair<QScrollArea*, QVBoxLayout*> SettingsDialog::_make_page()
{
    // Each call appends a page to _stack, so the order of the _build_*_page calls decides which
    // index each page gets.
    auto* area = new QScrollArea(_stack);
    make_plain_scroll_area(*area);
    auto* content = new QWidget(area);
    // The object name limits the transparent background to this widget and keeps it off its
    // children.
    content->setObjectName(QStringLiteral("page"));
    content->setStyleSheet(QStringLiteral("QWidget#page { background: transparent; }"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(14);
    area->setWidget(content);
    _stack->addWidget(area);
    return {area, layout};
}

QFrame* SettingsDialog::_div()
{
    // Parented to _stack only until the caller adds it to a page layout, which reparents it.
    auto* line = new QFrame(_stack);
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame#divider { background: %1; border: none; }").arg(palette::border));
    return line;
}

QHBoxLayout* SettingsDialog::_choice_row(QVBoxLayout* page)
{
    // Created without a parent; adding it to the page layout gives it one.
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    page->addLayout(row);
    return row;
}

QPushButton* SettingsDialog::_choice(QHBoxLayout* row, const QString& text, int w, int h,
                                     std::function<void()> on_click)
{
    // Like the dividers, the button moves to the page once it is added to row.
    auto* button = new QPushButton(text, _stack);
    button->setFixedSize(w, h);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    // on_click is moved into the lambda, which keeps it for as long as the connection lasts.
    connect(button, &QPushButton::clicked, this, [on_click = std::move(on_click)] { on_click(); });
    row->addWidget(button);
    return button;
}

void SettingsDialog::_build_appearance_page()
{
    QVBoxLayout* page = _make_page().second;
    page->addWidget(_sl(QStringLiteral("窗口尺寸"), section_style()));
    // The working zoom is read from the stored value before the buttons are styled by _rfsz.
    _sz = Settings(dm.settings).zoom();
    QHBoxLayout* row = _choice_row(page);
    const QPair<QString, double> presets[] = {
        {QStringLiteral("小"), 0.8}, {QStringLiteral("中"), 1.0}, {QStringLiteral("大"), 1.3}};
    for (const auto& [caption, value] : presets) {
        const double v = value;
        // The value is kept beside each button so _rfsz can light the button that matches the
        // working zoom.
        _sz_btns.append({_choice(row, caption, 72, 38, [this, v] { _sel_sz(v); }), v});
    }
    row->addStretch();
    _rfsz();

    page->addWidget(_div());
    page->addWidget(_sl(QStringLiteral("字体大小"), section_style()));
    // The stored font size is kept as read, even a value that matches neither button.
    _fs = Settings(dm.settings).font_size();
    row = _choice_row(page);
    _fs_default = _choice(row, QStringLiteral("默认"), 72, 36, [this] { _set_fs("default"); });
    _fs_large = _choice(row, QStringLiteral("较大"), 72, 36, [this] { _set_fs("large"); });
    row->addStretch();
    _rffs();
    page->addStretch();
}

void SettingsDialog::_build_behavior_page()
{
    QVBoxLayout* page = _make_page().second;
    page->addWidget(_sl(QStringLiteral("快捷呼出键"), section_style()));
    page->addWidget(_sl(QStringLiteral("连按两次指定键即可呼出 / 隐藏窗口"), description_style()));
    // The box must exist before _fill_hotkey_box fills it and connects to it.
    hk = new ChevronComboBox(_stack, true);
    _fill_hotkey_box();
    page->addWidget(hk);

    page->addWidget(_div());
    page->addWidget(_sl(QStringLiteral("分类切换方式"), section_style()));
    page->addWidget(_sl(QStringLiteral("悬停自动切换 或 点击切换"), description_style()));
    _ccm = Settings(dm.settings).cat_click_mode();
    QHBoxLayout* row = _choice_row(page);
    _ccm_hover = _choice(row, QStringLiteral("悬停"), 72, 36, [this] { _set_ccm(false); });
    _ccm_click = _choice(row, QStringLiteral("点击"), 72, 36, [this] { _set_ccm(true); });
    row->addStretch();
    _rfc();

    page->addWidget(_div());
    page->addWidget(_sl(QStringLiteral("启用磁吸"), section_style()));
    page->addWidget(_sl(QStringLiteral("窗口拖拽到屏幕边缘时自动吸附"), description_style()));
    _snap = Settings(dm.settings).snap_enabled();
    row = _choice_row(page);
    _snap_on = _choice(row, QStringLiteral("开"), 60, 36, [this] { _set_snap(true); });
    _snap_off = _choice(row, QStringLiteral("关"), 60, 36, [this] { _set_snap(false); });
    row->addStretch();
    _rfsn();

    page->addWidget(_div());
    page->addWidget(_sl(QStringLiteral("开机启动"), section_style()));
    page->addWidget(_sl(QStringLiteral("登录桌面后自动运行 Nimbrel"), description_style()));
    // The starting state comes from the platform autostart, not from the settings map, and _apply
    // compares against the platform again.
    _as = _autostart->enabled();
    row = _choice_row(page);
    _as_on = _choice(row, QStringLiteral("开"), 60, 36, [this] { _set_as(true); });
    _as_off = _choice(row, QStringLiteral("关"), 60, 36, [this] { _set_as(false); });
    row->addStretch();
    _rfas();

    page->addWidget(_div());
    _build_link_section(page);
    page->addStretch();
}

void SettingsDialog::_build_display_page()
{
    QVBoxLayout* page = _make_page().second;
    // Each row of this table ties one boolean setting to its reader on Settings, its working
    // field, its two button fields and its set and refresh methods, so one loop builds all four
    // groups.
    struct Toggle {
        const char* title;
        const char* description;
        bool (Settings::*stored)() const;
        bool SettingsDialog::*value;
        QPushButton* SettingsDialog::*on;
        QPushButton* SettingsDialog::*off;
        void (SettingsDialog::*set)(bool);
        void (SettingsDialog::*refresh)();
    };
    const Toggle toggles[] = {
        {"显示使用次数", nullptr, &Settings::show_use_count, &SettingsDialog::_suc, &SettingsDialog::_tb_on,
         &SettingsDialog::_tb_off, &SettingsDialog::_set_suc, &SettingsDialog::_rft},
        {"Markdown 渲染", "预览面板中渲染加粗、标题、代码块等格式", &Settings::markdown_render,
         &SettingsDialog::_md, &SettingsDialog::_md_on, &SettingsDialog::_md_off, &SettingsDialog::_set_md,
         &SettingsDialog::_rfm},
        {"雷霆特效", "给软件来点小\"幽默\"", &Settings::lightning_enabled, &SettingsDialog::_le,
         &SettingsDialog::_le_on, &SettingsDialog::_le_off, &SettingsDialog::_set_le, &SettingsDialog::_rfle},
        {"模板占位符", "使用时填入剪贴板、选中的文字、日期和填写项", &Settings::templates,
         &SettingsDialog::_tpl, &SettingsDialog::_tpl_on, &SettingsDialog::_tpl_off, &SettingsDialog::_set_tpl,
         &SettingsDialog::_rftpl},
    };
    bool first = true;
    for (const Toggle& toggle : toggles) {
        // A divider goes before every group but the first.
        if (!first)
            page->addWidget(_div());
        first = false;
        page->addWidget(_sl(QString::fromUtf8(toggle.title), section_style()));
        // An entry with a null description gets only a title.
        if (toggle.description)
            page->addWidget(_sl(QString::fromUtf8(toggle.description), description_style()));
        // Reads the stored value into the working field through the two member pointers.
        this->*toggle.value = (Settings(dm.settings).*toggle.stored)();
        QHBoxLayout* row = _choice_row(page);
        // The set method pointer is copied so the lambdas hold no reference into the table, which
        // ends with this function.
        const auto set = toggle.set;
        this->*toggle.on = _choice(row, QStringLiteral("开"), 60, 36, [this, set] { (this->*set)(true); });
        this->*toggle.off = _choice(row, QStringLiteral("关"), 60, 36, [this, set] { (this->*set)(false); });
        // Both button fields are assigned before the refresh styles them, since the refresh styles
        // both.
        row->addStretch();
        (this->*toggle.refresh)();
    }
    page->addStretch();
}

void SettingsDialog::_build_data_page()
{
    QVBoxLayout* page = _make_page().second;
    page->addWidget(_sl(QStringLiteral("提示词管理"), section_style()));
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    const QPair<QString, int> actions[] = {{QStringLiteral("导入提示词"), RESULT_IMPORT},
                                           {QStringLiteral("导出提示词"), RESULT_EXPORT}};
    // Both buttons go through _do_action, which applies the working copy and closes with the
    // button's result code; the caller does the import or export.
    for (const auto& [caption, rc] : actions) {
        auto* button = new QPushButton(caption, _stack);
        button->setFixedHeight(42);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 8px 22px; border-radius: 8px;"
                                             " font-size: 15px; font-weight: 500; background: white;"
                                             " color: %1; border: 1px solid %2; }"
                                             "QPushButton:hover { background: %3; }")
                                  .arg(palette::text, palette::border, palette::accent_light));
        const int code = rc;
        connect(button, &QPushButton::clicked, this, [this, code] { _do_action(code); });
        row->addWidget(button);
    }
    row->addStretch();
    page->addLayout(row);
    page->addWidget(_sl(QStringLiteral("导出文件格式为 Markdown（.md）"),
                        QStringLiteral("font-size: 12px; color: %1; margin-top: 2px;").arg(palette::text2)));
    page->addStretch();
}

void SettingsDialog::_build_about_page()
{
    QVBoxLayout* page = _make_page().second;
    page->addWidget(_sl(QStringLiteral("临时公告栏"),
                        QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(palette::text)));
    page->addWidget(_div());
    const QString url = QString::fromLatin1(ANNOUNCEMENT_URL);
    const QString html =
        QStringLiteral("<p style=\"font-size: 15px; color: %1; line-height: 24px;\">"
                       "本软件由 <b>Orvanto</b> 的站长进行开发。<br><br>"
                       "本产品临时公告栏：<a href=\"%2\" style=\"color: %3; text-decoration: none;\">%2</a><br><br>"
                       "目前处于 <b>Demo</b> 阶段，请关注公告栏后续更新，<br>未来将开源并持续优化。</p>")
            .arg(palette::text, url, palette::accent);
    QLabel* note = _sl(html, QStringLiteral("padding: 8px 0px;"));
    note->setObjectName(QStringLiteral("announcement"));
    // Rich text is needed for the link markup. With the interaction flags below, a click or
    // keyboard activation on the link emits linkActivated.
    note->setTextFormat(Qt::RichText);
    note->setWordWrap(true);
    // Opened as the link card's addresses are (xdg-open, else BROWSER).
    note->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label is the context object, so the connection ends when the label is destroyed.
    connect(note, &QLabel::linkActivated, note, [](const QString& link) { open_in_browser(QUrl(link)); });
    page->addWidget(note);
    page->addStretch();
}

// --- choice groups ---

void SettingsDialog::_sel_sz(double zoom)
{
    _sz = zoom;
    _rfsz();
}

// Any button within 0.05 of the working zoom is lit. A stored 0.8 lights 小, while a stored 0.9 is
// 0.1 from both 0.8 and 1.0 and lights no button until a preset is clicked.
void SettingsDialog::_rfsz()
{
    for (const auto& [button, value] : _sz_btns)
        button->setStyleSheet(_tog_style(std::abs(value - _sz) < 0.05, 15));
}

void SettingsDialog::_set_fs(const std::string& size)
{
    _fs = size;
    _rffs();
}

void SettingsDialog::_rffs()
{
    // A value other than default or large lights neither button.
    _fs_default->setStyleSheet(_tog_style(_fs == "default"));
    _fs_large->setStyleSheet(_tog_style(_fs == "large"));
}

namespace {
void light_pair(QPushButton* on, QPushButton* off, bool value)
{
    // The first button is lit when value is true and the second otherwise, so callers pass the
    // button for true first.
    on->setStyleSheet(SettingsDialog::_tog_style(value));
    off->setStyleSheet(SettingsDialog::_tog_style(!value));
}
}  // namespace

void SettingsDialog::_set_ccm(bool click)
{
    _ccm = click;
    _rfc();
}

void SettingsDialog::_rfc()
{
    // Click mode true lights 点击; false lights 悬停.
    light_pair(_ccm_click, _ccm_hover, _ccm);
}

void SettingsDialog::_set_snap(bool on)
{
    _snap = on;
    _rfsn();
}

void SettingsDialog::_rfsn()
{
    light_pair(_snap_on, _snap_off, _snap);
}

void SettingsDialog::_set_as(bool on)
{
    // Only the working field changes here; the platform autostart is set in _apply.
    _as = on;
    _rfas();
}

void SettingsDialog::_rfas()
{
    light_pair(_as_on, _as_off, _as);
}

void SettingsDialog::_set_suc(bool on)
{
    _suc = on;
    _rft();
}

void SettingsDialog::_rft()
{
    light_pair(_tb_on, _tb_off, _suc);
}

void SettingsDialog::_set_md(bool on)
{
    _md = on;
    _rfm();
}

void SettingsDialog::_rfm()
{
    light_pair(_md_on, _md_off, _md);
}

void SettingsDialog::_set_le(bool on)
{
    _le = on;
    _rfle();
}

void SettingsDialog::_rfle()
{
    light_pair(_le_on, _le_off, _le);
}

void SettingsDialog::_set_tpl(bool on)
{
    _tpl = on;
    _rftpl();
}

void SettingsDialog::_rftpl()
{
    light_pair(_tpl_on, _tpl_off, _tpl);
}

// --- the link list editor ---

void SettingsDialog::_build_link_section(QVBoxLayout* page)
{
    page->addWidget(_sl(QStringLiteral("链接快速跳转"), section_style()));
    // The working list starts as the stored links; additions and removals reach the settings only
    // when _apply writes _ai.
    _ai = Settings(dm.settings).ai_links();
    // A layout of its own keeps the rows above the add button when they are rebuilt.
    _ai_lo = new QVBoxLayout();
    _ai_lo->setSpacing(4);
    page->addLayout(_ai_lo);
    _rebuild_ai();

    auto* add = new QPushButton(QStringLiteral("+ 添加网站"), _stack);
    add->setObjectName(QStringLiteral("add_link_btn"));
    add->setCursor(Qt::PointingHandCursor);
    add->setAutoDefault(false);
    add->setStyleSheet(QStringLiteral("QPushButton { font-size: 14px; color: %1; background: transparent;"
                                      " border: 1px dashed %2; border-radius: 8px; padding: 8px; }"
                                      "QPushButton:hover { color: %3; border-color: %3; }")
                           .arg(palette::text2, palette::border, palette::text));
    connect(add, &QPushButton::clicked, this, [this] { _add_ai(); });
    page->addWidget(add);
}

void SettingsDialog::_rebuild_ai()
{
    // Every change rebuilds all rows from _ai, so row positions always match list indices.
    clear_layout(_ai_lo);
    for (int i = 0; i < static_cast<int>(_ai.size()); ++i) {
        auto* row = new QFrame(_stack);
        row->setObjectName(QStringLiteral("link_row"));
        row->setStyleSheet(QStringLiteral("QFrame#link_row { background: transparent; border: none; }"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(8);
        QLabel* name = _sl(QString::fromStdString(_ai[i].name),
                           QStringLiteral("font-size: 15px; color: %1;").arg(palette::text));
        QLabel* url = _sl(QString::fromStdString(_ai[i].url),
                          QStringLiteral("font-size: 12px; color: %1;").arg(palette::text3));
        // Long names and addresses share the width equally instead of widening the page.
        for (QLabel* label : {name, url}) {
            label->setMinimumWidth(1);
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
        layout->addWidget(name, 1);
        layout->addWidget(url, 1);
        auto* remove = new QPushButton(QStringLiteral("×"), row);
        remove->setFixedSize(28, 28);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setAutoDefault(false);
        remove->setStyleSheet(QStringLiteral("QPushButton { border: none; font-size: 16px; color: %1;"
                                             " background: transparent; }"
                                             "QPushButton:hover { color: %2; }")
                                  .arg(palette::text3, palette::text));
        // Each row captures its index by value. This stays right because any removal rebuilds
        // every row with fresh indices.
        connect(remove, &QPushButton::clicked, this, [this, i] { _del_ai(i); });
        layout->addWidget(remove);
        _ai_lo->addWidget(row);
    }
}

void SettingsDialog::_del_ai(int idx)
{
    // Ignores an index outside the list.
    if (idx < 0 || idx >= static_cast<int>(_ai.size()))
        return;
    _ai.erase(_ai.begin() + idx);
    _rebuild_ai();
}

void SettingsDialog::_add_ai()
{
    AddLinkDialog dialog(this);
    // A link is added only when the dialog is accepted with a result. The new link is not compared
    // with existing entries, so the same site can appear twice.
    if (dialog.exec() == QDialog::Accepted && dialog.result_link) {
        _ai.push_back(*dialog.result_link);
        _rebuild_ai();
    }
}
