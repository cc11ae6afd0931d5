#include "platform/key_injector.h"

namespace nimbrel {

using platform::Key;
using platform::KeyName;

const KeyInjector::Chord& KeyInjector::ctrl_v()
{
    static const Chord chord = {Key::named(KeyName::ctrl), Key::character(U'v')};
    return chord;
}

KeyInjector::Result KeyInjector::send_paste(HeldModifiers held, const Chord& chord)
{
    if (chord.empty())
        return Result::Failed;
    // A held Alt or Shift would turn the chord into another shortcut in the target.
    if (held == HeldModifiers::Wait && modifiers_held())
        return Result::Retry;
    if (!prepare(chord))
        return Result::Failed;
    std::size_t pressed = 0;
    while (pressed < chord.size() && press(chord[pressed]))
        ++pressed;
    bool sent = pressed == chord.size();
    while (pressed > 0)
        sent = release_surely(chord[--pressed]) && sent;
    return sent ? Result::Ok : Result::Failed;
}

bool KeyInjector::prepare(const Chord&)
{
    return true;
}

bool KeyInjector::release_surely(const Key& key)
{
    // No key may stay held down in the system because one event was lost.
    return release(key) || release(key);
}

}  // namespace nimbrel
