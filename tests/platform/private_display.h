#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

// A private X server for one test, with xdotool to type on it like a person. While it runs,
// DISPLAY names it.
class PrivateDisplay {
public:
    bool start()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("xdotool").isEmpty())
            return false;
        // A server that resets when its last client leaves refuses the next one for a moment.
        _server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp",
                               "-noreset"});
        if (!_server.waitForStarted(5000))
            return false;
        QByteArray number;
        while (!number.contains('\n') && _server.waitForReadyRead(5000))
            number += _server.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return false;
        _name = ":" + number.trimmed();
        _previous = qgetenv("DISPLAY");
        qputenv("DISPLAY", _name);
        return true;
    }

    ~PrivateDisplay()
    {
        kill();
        if (!_name.isEmpty())
            qputenv("DISPLAY", _previous);
    }

    // The display's name, ":<n>".
    const QByteArray& name() const { return _name; }

    void xdotool(const QStringList& args) const
    {
        QProcess::execute("xdotool", args);
    }

    void kill()
    {
        if (_server.state() != QProcess::NotRunning) {
            _server.kill();
            _server.waitForFinished(5000);
        }
    }

private:
    QProcess _server;
    QByteArray _name;
    QByteArray _previous;
};
