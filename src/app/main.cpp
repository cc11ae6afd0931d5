#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <memory>

#include "app/app_paths.h"
#include "app/library_home.h"
#include "base/error_log.h"
#include "base/crash_capture.h"
#include "app/nimbrel_application.h"
#include "app/single_instance.h"
#include "ui/qt_translations.h"
#include "ui/style.h"
#include "ui/task_bar.h"
#include "ui/translucency.h"
#include "ui/window_position.h"
#include "app/tray_icon.h"
#include "hotkey/hotkey_listener.h"
#include "library/data_manager.h"
#include "library/save_leftovers.h"
#include "library/settings.h"
#include "panel/main_window.h"
#include "platform/clipboard_loan.h"
#include "platform/compositor.h"
#include "platform/display.h"
#include "platform/input_hook.h"
#include "platform/key_injector.h"
#include "platform/screen_scale.h"
#include "platform/sound_player.h"
#include "platform/window_system.h"

namespace {

const QString NOWHERE_WRITABLE_NOTICE =
    QStringLiteral("没有可写入的文件夹：提示词库可以使用，但更改无法保存");

QIcon window_icon(const nimbrel::AppPaths& paths)
{
    if (QFile::exists(paths._ICO_PATH))
        return QIcon(paths._ICO_PATH);
    if (QFile::exists(paths._LOGO_PATH))
        return QIcon(paths._LOGO_PATH);
    return QIcon();
}

// The interface font is a Windows family; elsewhere name the CJK fonts that stand in for it,
// so that Latin and Chinese text come from one consistent face.
void substitute_interface_font()
{
    QFont::insertSubstitutions(QString::fromLatin1(nimbrel::UI_FONT_FAMILY),
                               {QStringLiteral("WenQuanYi Micro Hei"),
                                QStringLiteral("Noto Sans CJK SC"),
                                QStringLiteral("Source Han Sans SC")});
}

int run(int& argc, char** argv, nimbrel::KeyInjector* kb_controller)
{
    const nimbrel::AppPaths& paths = nimbrel::app_paths();

    // High-density screens: Qt scales every window by the factor the desktop asks for (the X
    // resource Xft.dpi over 96, the system's scale on Windows; QT_SCALE_FACTOR and
    // QT_SCREEN_SCALE_FACTORS on top), fractional ones as they are, and draws images at the
    // screen's own density. Sizes in the code stay logical pixels.
    if (nimbrel::platform::desktop_sets_scale())
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    NimbrelApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    // The lock decides who runs: a second start hands the summon to the running copy and
    // leaves data.json alone. Files are moved only by the copy that holds it.
    SingleInstance instance(paths.LOCK_FILE);
    switch (instance.claim()) {
    case SingleInstance::Claim::first:
        instance.listen();
        break;
    case SingleInstance::Claim::handed_over:
        return 0;
    case SingleInstance::Claim::no_answer:
        nimbrel::log_error("Another copy of Nimbrel holds " + paths.LOCK_FILE.toStdString()
                           + " but does not answer; this start ends");
        return 1;
    case SingleInstance::Claim::unlockable:
        // Nothing can tell whether another copy runs; the library must still be shown.
        nimbrel::log_error("Cannot lock " + paths.LOCK_FILE.toStdString() + ": "
                           + instance.lock_error().toStdString());
        break;
    }
    nimbrel::settle_library(paths);
    // Holding the lock, no other copy is saving: a temporary file beside data.json is what an
    // interrupted save left behind.
    const std::vector<std::string> leftovers = nimbrel::remove_save_leftovers(paths.DATA_FILE.toStdString());
    if (!leftovers.empty())
        nimbrel::log_error("Removed " + std::to_string(leftovers.size())
                           + " temporary file(s) of interrupted saves beside " + paths.DATA_FILE.toStdString());

    // On X11 translucent windows need a compositing manager; the windows ask at every show.
    std::unique_ptr<nimbrel::platform::Compositor> compositor;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        compositor = nimbrel::platform::make_compositor();
        nimbrel::set_translucency_probe([probe = compositor.get()] { return probe->running(); });
    }

    nimbrel::install_qt_translations(app);
    nimbrel::apply_selection_palette(app);
    app.setWindowIcon(window_icon(paths));
    DataManager data(paths.DATA_FILE.toStdString());

    substitute_interface_font();
    QFont font(QString::fromLatin1(nimbrel::UI_FONT_FAMILY));
    const nimbrel::Settings settings(data.settings);
    font.setPointSize(settings.large_font() ? 11 : 10);
    QApplication::setFont(font);

    const std::unique_ptr<nimbrel::WindowSystem> windows = nimbrel::make_window_system();
    nimbrel::set_window_origin_probe([system = windows.get()](WId id) -> std::optional<QPoint> {
        const std::optional<nimbrel::ScreenPoint> origin =
            system->window_origin(static_cast<nimbrel::WindowId>(id));
        return origin ? std::optional<QPoint>(QPoint(origin->x, origin->y)) : std::nullopt;
    });
    nimbrel::set_task_bar_hider([system = windows.get()](quint64 window) {
        system->keep_off_task_bar(static_cast<nimbrel::WindowId>(window));
    });
    const std::unique_ptr<nimbrel::platform::SoundPlayer> sound = nimbrel::platform::make_sound_player();
    const std::unique_ptr<nimbrel::ClipboardLoan> clipboard_loan = nimbrel::make_clipboard_loan();
    MainWindow panel(data, kb_controller, windows.get());
    panel.set_thunder(nimbrel::Thunder{sound.get(), paths._SFX_FILE, nullptr, nimbrel::system_time});
    panel.set_clipboard_loan(clipboard_loan.get());

    // The stored gesture, with its combination only for "custom". Made after the panel, so it
    // stops listening before the panel goes.
    const std::string hotkey_id = settings.hotkey();
    HotkeyListener hotkey(hotkey_id,
                          hotkey_id == "custom" ? settings.custom_hotkey_combo().value_or("")
                                                : std::string(),
                          nimbrel::platform::make_input_hook());
    QObject::connect(hotkey.signal.get(), &HotkeySignal::triggered, &panel,
                     &MainWindow::toggle_at_cursor);
    hotkey.start();
    panel._hotkey_listener = &hotkey;

    // Declared after the panel, so it goes first and no menu entry outlives the panel.
    TrayIcon tray(create_tray_icon(paths._LOGO_PATH), hotkey_label(data.settings),
                  [&panel] { panel.toggle_at_cursor(); }, [&panel] { panel._open_settings(); },
                  [&panel] { panel._restore_backup(); }, &app);
    tray.show();
    if (paths.nowhere_writable)
        tray.showMessage(QStringLiteral("Nimbrel"), NOWHERE_WRITABLE_NOTICE, QSystemTrayIcon::Warning);

    QObject::connect(&instance, &SingleInstance::show_requested, &panel,
                     [&panel] { panel.show_at_cursor(); });

    panel.toggle_at_cursor();
    return app.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    // Set-up, in this order: the log first, so that every later failure lands in it; then the
    // crash capture. Worker threads wrap their bodies in nimbrel::safe_run themselves.
    nimbrel::setup_app_paths();
    nimbrel::install_crash_capture();
    return nimbrel::run_main([&] {
        // Asked before Qt starts, which would abort without a word.
        if (const std::string problem = nimbrel::platform::display_problem(argc, argv); !problem.empty())
            throw nimbrel::Error("No display could be opened: " + problem);
        const std::unique_ptr<nimbrel::KeyInjector> kb_controller = nimbrel::make_key_injector();
        return run(argc, argv, kb_controller.get());
    });
}
