#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr char SHOW_REQUEST[] = "show\n";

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

SingleInstance::SingleInstance(const QString& app_dir, QObject* parent)
    : QObject(parent), _name(server_name(current_user(), app_dir))
{
}

QString SingleInstance::server_name(const QString& user, const QString& app_dir)
{
    const QByteArray key = (user + QLatin1Char('\n') + QDir::cleanPath(app_dir)).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("nimbrel-") + QString::fromLatin1(hash.left(24));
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
    // The first copy closes the connection once it has read the request.
    socket.waitForDisconnected(timeout_ms);
    return true;
}

bool SingleInstance::listen()
{
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(_name)) {
        // A copy that crashed leaves its socket file behind; nobody answered on it just now.
        QLocalServer::removeServer(_name);
        if (!_server->listen(_name))
            return false;
    }
    connect(_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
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
