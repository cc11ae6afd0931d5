/*
 * Keeps one running copy per lock file. claim retries the lock, and the copy that holds it calls
 * listen to open a local socket whose name is derived from the user and the lock path. A later
 * start finds the lock taken, connects to that socket and sends one "show" line. It then waits for
 * the holder to close the connection, which counts as the acknowledgment.
 */
#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>

namespace {

constexpr char SHOW_REQUEST[] = "show\n";
constexpr int RETRY_PAUSE_MS = 25;

// Takes the first non-empty of USER, USERNAME and LOGNAME, else the home path, so different users
// sharing a lock path get different socket names.
QString current_user()
{
    for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QDir::homePath();
}

}  // namespace

SingleInstance::SingleInstance(const QString& lock_path, QObject* parent)
    : QObject(parent), _lock_path(lock_path), _name(server_name(current_user(), lock_path))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::server_name(const QString& user, const QString& lock_path)
{
    const QString path = QDir::cleanPath(QFileInfo(lock_path).absoluteFilePath());
    const QByteArray key = (user + QLatin1Char('\n') + path).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    // The name is "nimbrel-" plus the first 24 hex digits of the SHA-256 of user, newline and the
    // cleaned absolute lock path, so relative and absolute spellings of one path share a socket.
    return QStringLiteral("nimbrel-") + QString::fromLatin1(hash.left(24));
}

SingleInstance::Claim SingleInstance::claim(int timeout_ms)
{
    using State = nimbrel::InstanceLock::State;
    const QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        _lock = std::make_unique<nimbrel::InstanceLock>(_lock_path.toStdString());
        if (_lock->state() == State::held)
            return Claim::first;
        if (_lock->state() == State::failed)
            return Claim::unlockable;
        const qint64 left = deadline.remainingTime();
        // Each attempt waits for the remaining time clamped to 1..1000 ms. With 30 s left it waits
        // 1 s, and once the deadline has passed it still makes one 1 ms try before answering
        // no_answer.
        if (hand_over(static_cast<int>(std::clamp<qint64>(left, 1, 1000))))
            return Claim::handed_over;
        if (deadline.hasExpired())
            return Claim::no_answer;
        QThread::msleep(RETRY_PAUSE_MS);
    }
}

QString SingleInstance::lock_error() const
{
    return _lock ? QString::fromStdString(_lock->error()) : QString();
}

bool SingleInstance::hand_over(int timeout_ms)
{
    QLocalSocket socket;
    socket.connectToServer(_name);
    if (!socket.waitForConnected(timeout_ms))
        return false;
    socket.write(SHOW_REQUEST);
    if (!socket.waitForBytesWritten(timeout_ms))
        return false;
    // The running copy closes the connection once it has read the request.
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(timeout_ms);
}

bool SingleInstance::listen()
{
    _server = new QLocalServer(this);
    // UserAccessOption restricts connections to the user who runs this copy.
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(_name)) {
        // Holding the lock, this copy is the only one that may own the name: what is there was
        // left by a copy that died.
        QLocalServer::removeServer(_name);
        if (!_server->listen(_name))
            return false;
    }
    connect(_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Nothing happens until a whole line has arrived. The connection is then closed
                // whatever the line holds, and only exactly "show\n" emits the signal.
                if (!socket->canReadLine())
                    return;
                const QByteArray line = socket->readLine();
                socket->disconnectFromServer();
                if (line == SHOW_REQUEST)
                    Q_EMIT show_requested();
            });
        }
    });
    return true;
}
