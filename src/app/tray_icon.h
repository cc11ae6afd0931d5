#pragma once

#include <QImage>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

#include <nlohmann/json_fwd.hpp>

class QMenu;

// The tray image: logo.png scaled to fit 64 by 64 when `logo_path` names a readable image,
// else the painted black rounded square with a white "⚡".
QImage create_tray_icon(const QString& logo_path);

// The label of the hotkey stored in `settings`: "双击 Alt", "鼠标中键", the stored
// custom_hotkey_label for "custom" (or "自定义" without one).
QString hotkey_label(const nlohmann::ordered_json& settings);

// "Nimbrel — {label}呼出".
QString tray_tooltip(const QString& label);

// Nimbrel's icon in the system tray. A single click toggles the panel; the context menu has
// "显示窗口", "设置", "恢复备份…" and "退出" (which ends the event loop).
class TrayIcon : public QSystemTrayIcon {
    Q_OBJECT
public:
    TrayIcon(const QImage& image, const QString& hotkey_label, std::function<void()> toggle,
             std::function<void()> open_settings, std::function<void()> restore_backup,
             QObject* parent);
    ~TrayIcon() override;

    QMenu* menu() const { return _menu.get(); }

private:
    // A context menu has no parent widget to own it, so the icon does.
    std::unique_ptr<QMenu> _menu;
};
