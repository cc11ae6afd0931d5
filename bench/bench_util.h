#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <vector>

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The system's load averages (1, 5 and 15 minutes, then the running and all threads), or "?".
inline QByteArray load_average()
{
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    return loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().trimmed() : QByteArray("?");
}

// Starts an X server of the benchmark's own (1280 × 800); returns its display name, or nothing
// when Xvfb is missing or does not start.
inline QByteArray start_xvfb(QProcess& server)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        return {};
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    if (!server.waitForStarted(5000))
        return {};
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(10000))
        number += server.readAllStandardOutput();
    number = number.trimmed();
    return number.isEmpty() ? QByteArray() : ":" + number;
}
