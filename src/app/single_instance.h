#pragma once

#include <QObject>

class QLocalServer;

// One running copy per user and program directory (two copies would write the same data.json
// over each other). The first copy listens on a local socket; a second start hands its summon
// over to the first and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `app_dir` is the program's directory: copies in different directories are independent.
    explicit SingleInstance(const QString& app_dir, QObject* parent = nullptr);

    // The socket name for a user and program directory.
    static QString server_name(const QString& user, const QString& app_dir);

    // Asks a running copy to show its panel; true when one answered.
    bool hand_over(int timeout_ms = 1000);
    // Starts listening for later starts; false when the socket cannot be made.
    bool listen();

Q_SIGNALS:
    // A later start asked this copy to show its panel.
    void show_requested();

private:
    QString _name;
    QLocalServer* _server = nullptr;
};
