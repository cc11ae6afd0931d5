#include "platform/screen_scale.h"

namespace nimbrel::platform {

bool desktop_sets_scale()
{
    return true;
}

}  // namespace nimbrel::platform
