#pragma once

namespace nimbrel::platform {

// Whether the desktop itself asks applications to scale their windows for a high-density
// screen, so that Qt should follow the screen's logical density. On X11 that is the resource
// Xft.dpi, which desktops set from their scaling setting; without it the server's notion of
// density comes from the monitor's reported size, which is often wrong and would give odd
// scales such as 1.04. On Windows the system's scale is always meant.
bool desktop_sets_scale();

}  // namespace nimbrel::platform
