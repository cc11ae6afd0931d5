/*
 * Only passes the parent to QObject, which then deletes this object with itself.
 */
#include "hotkey/hotkey_signal.h"

HotkeySignal::HotkeySignal(QObject* parent) : QObject(parent) {}

