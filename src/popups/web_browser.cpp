/*
 * Opens a link in the web browser. On Windows the URL goes straight to QDesktopServices. Elsewhere
 * xdg-open is tried first, then each command built from BROWSER, in order, until one starts.
 * Program lookup and starting both go through the BrowserLaunch passed in, so callers can replace
 * PATH and QProcess.
 */
#include "popups/web_browser.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "base/error_log.h"

namespace nimbrel {

namespace {

// One entry's word with "%s" and "%%" filled in; `used` tells whether "%s" was there.
QString fill_in(const QString& word, const QString& address, bool& used)
{
    // A "%" before any other character, or at the end, is copied as is: "a%x" stays "a%x".
    QString out;
    for (int i = 0; i < word.size(); ++i) {
        if (word[i] == u'%' && i + 1 < word.size() && word[i + 1] == u's') {
            out += address;
            used = true;
            // Skips the "s" just consumed; "%%" below skips its second "%" the same way.
            ++i;
        } else if (word[i] == u'%' && i + 1 < word.size() && word[i + 1] == u'%') {
            out += u'%';
            ++i;
        } else {
            out += word[i];
        }
    }
    return out;
}

// The words of an entry, as a shell would split them without quotes: at runs of white space.
QStringList words_of(const QString& entry)
{
    QStringList words;
    QString word;
    for (const QChar c : entry) {
        if (!c.isSpace()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

}  // namespace

std::vector<QStringList> browser_commands(const QString& browser, const QString& address)
{
    std::vector<QStringList> commands;
    // Entries like the middle of "a::b" or ": " give no words and are skipped below.
    for (const QString& entry : browser.split(u':')) {
        const QStringList words = words_of(entry);
        if (words.isEmpty())
            continue;
        QStringList command;
        bool used = false;
        for (const QString& word : words)
            command << fill_in(word, address, used);
        // With no "%s", "firefox" becomes {"firefox", address}; "open %s -n" becomes {"open",
        // address, "-n"}.
        if (!used)
            command << address;
        commands.push_back(command);
    }
    return commands;
}

BrowserLaunch system_browser_launch()
{
    return {[](const QString& name) { return QStandardPaths::findExecutable(name); },
            [](const QString& program, const QStringList& args) {
                return QProcess::startDetached(program, args);
            },
            qEnvironmentVariable("BROWSER")};
}

bool open_in_browser(const QUrl& url, const BrowserLaunch& launch)
{
#ifdef Q_OS_WIN
    (void)launch;
    return QDesktopServices::openUrl(url);
#else
    // FullyEncoded gives the address as one argument, with spaces percent-encoded.
    const QString address = url.toString(QUrl::FullyEncoded);
    if (const QString xdg_open = launch.find(QStringLiteral("xdg-open")); !xdg_open.isEmpty())
        return launch.start(xdg_open, {address});
    for (const QStringList& command : browser_commands(launch.browser, address)) {
        const QString program = launch.find(command.first());
        if (!program.isEmpty() && launch.start(program, command.mid(1)))
            return true;
    }
    log_error("Cannot open the link '" + address.toStdString() +
              "': xdg-open is missing and BROWSER names no program that starts");
    return false;
#endif
}

}  // namespace nimbrel
