// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstance.h"

#include "AppLogging.h"
#include "UserAccess.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace p7 {

// Ties one running program to a key through two files in the same folder: a lock that settles
// which copy is first and a socket that carries one request. A copy whose acquire() returns false
// calls notifyFirst(), and what it writes reaches the newConnection handler of the copy that
// listens, which emits activationRequested. RaiseProgram does the visible part and knows nothing
// of the guard.
Q_LOGGING_CATEGORY(lcApp, "p7.app", QtInfoMsg)

namespace {

constexpr char ActivateRequest[] = "activate\n";

QString guardFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

}  // namespace

QString InstanceKey(const QString& filesFolder)
{
    // The canonical path makes links and relative spellings of one folder give one key. It is
    // empty for a missing folder, so the folder must exist by now.
    const QByteArray folder = QDir(filesFolder).canonicalPath().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("p7config-%1-%2").arg(CurrentUserId()).arg(QString::fromLatin1(hash));
}

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent), key_(key), socketName_(QDir(guardFolder()).filePath(key + ".sock"))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    lock_ = std::make_unique<QLockFile>(QDir(guardFolder()).filePath(key_ + ".lock"));
    lock_->setStaleLockTime(0);  // stale only when its process is gone
    if (!lock_->tryLock(0)) {
        // Only this error means that another copy holds the lock. Any other one leaves server_
        // null and the program running without a guard.
        if (lock_->error() == QLockFile::LockFailedError)
            return false;
        return true;  // no usable guard: run all the same
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Done only with the lock held, so the name cannot be that of a running first copy.
    QLocalServer::removeServer(socketName_);
    if (!server_->listen(socketName_)) {
        qCWarning(lcApp, "single-instance socket %s: %s", qPrintable(socketName_),
                  qPrintable(server_->errorString()));
        return true;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().contains("activate"))
                    emit activationRequested();
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::notifyFirst(int timeoutMs)
{
    // The first copy may still be starting: try until it listens or the time is up.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketName_);
        if (socket.waitForConnected(200)) {
            socket.write(ActivateRequest);
            const bool sent = socket.waitForBytesWritten(1000);
            // The first copy hangs up once it has read the request, so this keeps the socket open
            // until then.
            socket.waitForDisconnected(1000);
            return sent;
        }
        QThread::msleep(50);
    }
    return false;
}

void RaiseProgram(QWidget* mainWindow)
{
    if (mainWindow) {
        // Only the minimised bit is cleared: a window that was minimised from maximised comes back
        // maximised.
        mainWindow->setWindowState((mainWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        mainWindow->show();
        mainWindow->raise();
    }
    QWidget* front = QApplication::activeModalWidget();
    if (!front || !front->isVisible() || !front->isEnabled())
        front = mainWindow;
    if (front) {
        front->raise();
        front->activateWindow();
    }
}

}  // namespace p7
