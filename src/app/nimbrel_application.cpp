#include "app/nimbrel_application.h"

#include <QEvent>
#include <QMetaEnum>
#include <exception>

#include "base/crash_capture.h"
#include "base/exception_description.h"
#include "ui/toast.h"

namespace {

// Stands for the calls when the exception carries none: what was being delivered, and to whom.
std::vector<std::string> delivery_context(QObject* receiver, QEvent* event)
{
    std::string line = "  event ";
    const char* type = event ? QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type())
                             : nullptr;
    line += type ? type : (event ? std::to_string(static_cast<int>(event->type())) : "none");
    line += " to ";
    line += receiver ? receiver->metaObject()->className() : "nothing";
    if (receiver && !receiver->objectName().isEmpty())
        line += " \"" + receiver->objectName().toStdString() + "\"";
    return {line};
}

bool is_save_failure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const nimbrel::SaveError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

NimbrelApplication::NimbrelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool NimbrelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        nimbrel::_global_except_hook(delivery_context(receiver, event));
        // The change stays in memory, but the user must know that it is not on disk.
        if (is_save_failure(std::current_exception()))
            (new Toast(QStringLiteral("保存失败")))->show_at_cursor();
        return false;
    }
}
