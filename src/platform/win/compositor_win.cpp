#include "platform/compositor.h"

namespace nimbrel::platform {
namespace {

// Windows has composited every desktop since Windows 8; translucent windows always blend.
class WindowsCompositor : public Compositor {
public:
    bool running() override { return true; }
};

}  // namespace

std::unique_ptr<Compositor> make_compositor()
{
    return std::make_unique<WindowsCompositor>();
}

}  // namespace nimbrel::platform
