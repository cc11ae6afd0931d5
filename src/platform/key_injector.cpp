#include "platform/key_injector.h"

namespace nimbrel {

KeyInjector::Result KeyInjector::send_paste(HeldModifiers held)
{
    // A held Alt or Shift would turn Ctrl+V into another shortcut in the target.
    if (held == HeldModifiers::Wait && modifiers_held())
        return Result::Retry;
    if (!press(Key::Control))
        return Result::Failed;
    bool sent = press(Key::V);
    if (sent)
        sent = release_surely(Key::V);
    sent = release_surely(Key::Control) && sent;
    return sent ? Result::Ok : Result::Failed;
}

bool KeyInjector::release_surely(Key key)
{
    // No key may stay held down in the system because one event was lost.
    return release(key) || release(key);
}

}  // namespace nimbrel
