#pragma once

#include <QObject>
#include <memory>

#include "platform/instance_lock.h"

class QLocalServer;

// One running copy per library (two copies would write the same data.json over each other).
// An exclusive lock on a file beside data.json decides who runs; the system releases it when
// its holder dies, however it dies, so nothing a dead copy left behind can mislead a start.
// The holder listens on a local socket named after the lock file, and a later start hands its
// summon over through that socket and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& lock_path, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket name for a user and lock file.
    static QString server_name(const QString& user, const QString& lock_path);

    enum class Claim {
        first,        // this copy holds the lock and runs
        handed_over,  // another copy holds it and took the summon
        no_answer,    // another copy holds it but did not take the summon in time
        unlockable,   // the lock file cannot be made or locked; lock_error() says why
    };
    // Takes the lock, or hands the summon over to its holder. The holder may still be starting
    // (it listens only once it holds the lock), so the hand-over is retried until `timeout_ms`.
    Claim claim(int timeout_ms = 30000);
    // The system's reason when claim() answered unlockable.
    QString lock_error() const;

    // Asks the copy listening on the socket to show its panel; true when it took the request.
    bool hand_over(int timeout_ms = 1000);
    // Starts listening for later starts. Called by the lock's holder: a socket file left
    // behind by a dead holder is then replaced, and a live copy's socket never is.
    bool listen();

Q_SIGNALS:
    // A later start asked this copy to show its panel.
    void show_requested();

private:
    QString _lock_path;
    QString _name;
    std::unique_ptr<nimbrel::InstanceLock> _lock;
    QLocalServer* _server = nullptr;
};
