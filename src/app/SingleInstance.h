// SPDX-License-Identifier: GPL-3.0-or-later
// One running copy per user and settings folder. A lock file decides which copy is first; the
// first listens on a local socket, and a later start only asks it to come to the front, then
// ends. A lock left by a killed copy is recognised as stale (its process is gone) and taken over,
// and a socket name left behind is removed before listening.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QWidget;

namespace p7 {

// The name of the guard for this user and settings folder: two copies that would share one
// settings file are one program.
QString InstanceKey(const QString& filesFolder);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the first copy (it now listens). False when another copy holds the
    // guard; a guard that cannot be used at all lets this copy run (true).
    bool acquire();
    // Asks the first copy to come to the front; waits at most timeoutMs for it to take the
    // request. False when no copy could be reached.
    bool notifyFirst(int timeoutMs = 3000);

signals:
    // A later start asked this copy to come to the front.
    void activationRequested();

private:
    QString key_;
    QString socketName_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

// Restores the program and raises the window the user last worked in: an open modal dialog
// rather than the main window behind it.
void RaiseProgram(QWidget* mainWindow);

}  // namespace p7
