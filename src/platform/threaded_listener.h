#pragma once

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "base/exception_description.h"
#include "base/safe_run.h"
#include "platform/input_hook.h"

namespace nimbrel::platform {

// The handle of one listener of a backend's input hook: it owns the listener's thread and
// shares the session with it, so that whichever ends last frees the session. The session
// gives run() (the thread's body, which may throw: the thread wrapper logs it), finish()
// (called on the thread once run() has ended, however it ended), stop() (never waits for the
// thread), alive() and a `started_` flag.
template <class Interface, class Session>
class ThreadedListener : public Interface {
public:
    ~ThreadedListener() override
    {
        if (!thread_.joinable())
            return;
        session_->stop();
        if (background_)
            thread_.detach();
        else
            thread_.join();
    }

    ThreadedListener(const ThreadedListener&) = delete;
    ThreadedListener& operator=(const ThreadedListener&) = delete;

    void mark_background() override { background_ = true; }

    void start() override
    {
        if (session_->started_.exchange(true))
            throw Error("an input listener starts only once");
        thread_ = std::thread([name = thread_name_, session = session_] {
            safe_run(name, [&] { session->run(); });
            session->finish();
        });
    }

    bool is_alive() const override { return session_->alive(); }
    void stop() override { session_->stop(); }

protected:
    ThreadedListener(std::string thread_name, std::shared_ptr<Session> session)
        : thread_name_(std::move(thread_name)), session_(std::move(session))
    {
    }

    const std::string& thread_name() const { return thread_name_; }
    Session& session() { return *session_; }

private:
    std::string thread_name_;
    std::shared_ptr<Session> session_;
    std::thread thread_;
    bool background_ = false;
};

// A backend's hook: makes its keyboard and mouse listener classes.
template <class BackendKeyboardListener, class BackendMouseListener>
class BackendInputHook : public InputHook {
public:
    std::shared_ptr<KeyboardListener> make_keyboard_listener(KeyCallback on_press,
                                                             KeyCallback on_release) override
    {
        return std::make_shared<BackendKeyboardListener>(std::move(on_press),
                                                         std::move(on_release));
    }

    std::shared_ptr<MouseListener> make_mouse_listener(ClickCallback on_click) override
    {
        return std::make_shared<BackendMouseListener>(std::move(on_click));
    }
};

}  // namespace nimbrel::platform
