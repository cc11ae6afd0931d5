#include "hotkey/hotkey_signal.h"

namespace nimbrel {

HotkeySignal::HotkeySignal(QObject* parent) : QObject(parent) {}

}  // namespace nimbrel
