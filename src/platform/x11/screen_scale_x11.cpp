/*
 * Tells whether the desktop has published a font DPI as the Xft.dpi X resource, read over a
 * short-lived connection of its own; any failure along the way counts as not set.
 */
#include "platform/screen_scale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include "platform/x11/x_error_trap.h"

namespace nimbrel::platform {

bool desktop_sets_scale()
{
    XConnection connection;
    Display* display = connection.get();
    if (!display)
        return false;
    // The resources the desktop loaded with xrdb, as the root window holds them.
    const char* resources = XResourceManagerString(display);
    if (!resources)
        return false;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database)
        return false;
    char* type = nullptr;
    XrmValue value{};
    // value points into the database, so it is checked before the database is destroyed; a present
    // but empty value counts as not set.
    const bool found = XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) &&
                       value.addr && value.addr[0] != '\0';
    XrmDestroyDatabase(database);
    return found;
}

}  // namespace nimbrel::platform
