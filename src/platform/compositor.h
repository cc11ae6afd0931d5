#pragma once

#include <memory>

namespace nimbrel::platform {

// Whether a compositing manager draws the desktop, so that the see-through pixels of a
// translucent window blend with what lies below instead of showing black.
class Compositor {
public:
    virtual ~Compositor() = default;

    // Asks the desktop now (cheap: one question to the display server).
    virtual bool running() = 0;
};

// The backend of this platform (defined by the backend chosen at link time).
std::unique_ptr<Compositor> make_compositor();

}  // namespace nimbrel::platform
