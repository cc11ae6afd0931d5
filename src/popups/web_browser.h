#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QUrl;

namespace nimbrel {

// The commands that the BROWSER convention makes of the variable's value for `address`: one per
// entry of its list separated by ":", in order, each split into words at white space, with
// "%s" replaced by the address and "%%" by "%", or the address appended as a word of its own
// where the entry holds no "%s". Empty entries are skipped.
std::vector<QStringList> browser_commands(const QString& browser, const QString& address);

// How a launch looks programs up and starts them; tests stand in for both.
struct BrowserLaunch {
    // The program's path, found as a name on PATH or given as a path; empty when there is none.
    std::function<QString(const QString& name)> find;
    // Starts the program on its own, without a shell, with those arguments; whether it started.
    std::function<bool(const QString& program, const QStringList& args)> start;
    // The value of BROWSER.
    QString browser;
};

// The launch of this process: PATH, QProcess and the environment's BROWSER.
BrowserLaunch system_browser_launch();

// Opens `url` in the web browser. On Linux: through xdg-open; where that is missing, through
// each entry of BROWSER in turn until one starts. Elsewhere the desktop's own way. False, with
// the failure logged, when nothing could be started.
bool open_in_browser(const QUrl& url, const BrowserLaunch& launch = system_browser_launch());

}  // namespace nimbrel
