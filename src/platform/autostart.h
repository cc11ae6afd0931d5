#pragma once

#include <memory>
#include <string>

namespace nimbrel::platform {

// Whether Nimbrel starts with the user's desktop session: on Linux an XDG autostart entry,
// ~/.config/autostart/nimbrel.desktop (the folder follows XDG_CONFIG_HOME); on Windows the
// value "Nimbrel" under the per-user Run key.
class Autostart {
public:
    virtual ~Autostart() = default;

    virtual bool enabled() const = 0;
    // Writes or removes the entry; the system's reason when that failed, else empty.
    virtual std::string set_enabled(bool on) = 0;
};

// The backend of this platform for the program at `program_path` (UTF-8).
std::unique_ptr<Autostart> make_autostart(const std::string& program_path);

}  // namespace nimbrel::platform
