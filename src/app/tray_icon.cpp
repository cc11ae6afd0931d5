/*
 * Builds the tray icon. Its image comes from the logo file or is drawn, and its tooltip names the
 * stored hotkey. Its context menu entries and its click call the callbacks the owner passes in.
 */
#include "app/tray_icon.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QMenu>
#include <QPainter>

#include "base/qt_text.h"
#include "ui/menus.h"
#include "ui/style.h"
#include "hotkey/hotkey_options.h"
#include "library/settings.h"

QImage create_tray_icon(const QString& logo_path)
{
    if (QFileInfo::exists(logo_path)) {
        const QImage logo(logo_path);
        // A file that exists but does not decode falls through to the drawn icon. Scaling keeps
        // the aspect ratio, so a 128x64 logo becomes 64x32.
        if (!logo.isNull())
            return logo.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(nimbrel::palette::accent));
    // The drawn fallback is a 56-pixel rounded square in the accent colour with a 4-pixel margin,
    // holding one centred white glyph whose text box starts 2 pixels higher.
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(4, 2, 56, 58), Qt::AlignCenter, QString(QChar(0x26A1)));
    return image;
}

QString hotkey_label(const nlohmann::ordered_json& settings)
{
    const nimbrel::Settings stored(settings);
    const std::string id = stored.hotkey();
    // A custom gesture shows its stored label, or "自定义" when none is stored.
    if (id == "custom")
        return nimbrel::to_qstring(stored.custom_hotkey_label().value_or("自定义"));
    if (const HotkeyOption* option = find_hotkey_option(id))
        return nimbrel::to_qstring(option->label);
    // An id Nimbrel does not know (a newer version's, say) is shown as it is.
    return nimbrel::to_qstring(id);
}

QString tray_tooltip(const QString& label)
{
    // The label is placed between "Nimbrel — " and "呼出".
    return QStringLiteral("Nimbrel \u2014 %1呼出").arg(label);
}

TrayIcon::TrayIcon(const QImage& image, const QString& label, std::function<void()> toggle,
                   std::function<void()> open_settings, std::function<void()> restore_backup,
                   QObject* parent)
    : QSystemTrayIcon(QIcon(QPixmap::fromImage(image)), parent), _menu(std::make_unique<QMenu>())
{
    nimbrel::apply_menu_look(*_menu);
    _menu->addAction(QStringLiteral("显示窗口"), this, [toggle] { toggle(); });
    _menu->addSeparator();
    _menu->addAction(QStringLiteral("设置"), this, [open_settings] { open_settings(); });
    _menu->addAction(QStringLiteral("恢复备份…"), this, [restore_backup] { restore_backup(); });
    _menu->addSeparator();
    _menu->addAction(QStringLiteral("退出"), this, [] { QCoreApplication::quit(); });
    setContextMenu(_menu.get());
    setToolTip(tray_tooltip(label));
    // Only a Trigger activation toggles the panel; double-click, middle-click and context
    // activations are ignored here.
    connect(this, &QSystemTrayIcon::activated, this, [toggle](ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            toggle();
    });
}

TrayIcon::~TrayIcon() = default;
