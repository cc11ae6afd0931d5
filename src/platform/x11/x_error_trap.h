#pragma once

#include <atomic>
#include <memory>

typedef struct _XDisplay Display;

namespace nimbrel::platform {

// Xlib reports errors through one process-wide handler, and its defaults end the process.
// Nimbrel installs its own handler once and routes every error by the connection it came from:
// to the innermost trap open on that connection, or, for connections that are not Nimbrel's,
// to the handler that was there before. No thread ever swaps the handler, so the hook threads
// and the interface thread can each trap the errors of their own connection at once.
//
// A trap catches the errors of the requests made on its connection while it lives. Requests are
// answered asynchronously: call sync() before the scope ends to be sure their errors came here.
class XErrorTrap {
public:
    // Waits for the server to answer the requests made so far, so that their errors stay out.
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server to answer every request so far; the first error code caught, or 0.
    int sync();
    // The first error code caught so far, without waiting; 0 when none.
    int first_error() const { return _first_error; }
    // True once the connection to the server is gone.
    bool connection_lost() const { return _lost; }

private:
    friend class XErrorRoutes;

    Display* _display;
    std::atomic<int> _first_error{0};
    std::atomic<bool> _lost{false};
};

// A connection of Nimbrel's own to the X server. Its errors are trapped for its whole life
// (scoped traps catch them first while they are open), and losing the server ends calls on it
// instead of the process.
class XConnection {
public:
    // Opens the display named by DISPLAY, or the one named; get() is null when that fails.
    explicit XConnection(const char* name = nullptr);
    // Closes the connection with its errors still trapped; a lost one is left as it is, because
    // Xlib cannot close a connection whose server went away (libXext's clean-up crashes).
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* get() const { return _display; }
    bool lost() const { return _trap && _trap->connection_lost(); }
    // The first error that no scoped trap caught; 0 when none.
    int stray_error() const { return _trap ? _trap->first_error() : 0; }

private:
    Display* _display = nullptr;
    std::unique_ptr<XErrorTrap> _trap;
};

}  // namespace nimbrel::platform
