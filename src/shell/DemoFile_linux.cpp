// SPDX-License-Identifier: GPL-3.0-or-later
// The demo's checks that ask Linux: what runs under a process number (/proc), and which ports are
// ptys (/dev/pts). Windows needs OpenProcess and QueryFullProcessImageNameW for the first, and
// for the second the names of a virtual COM pair (com0com) that the demo would play on.
#include "DemoFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

namespace p7 {

bool DemoProcessRunning(qint64 pid)
{
    if (pid < 1)
        return false;
    // The number alone may have been given to another program since: look at what runs.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    return args.size() >= 2 && QFileInfo(QFile::decodeName(args[0])).fileName().startsWith(QLatin1String("p7sim")) &&
           args[1] == "demo";
}

bool IsDemoSerialPort(const QString& path)
{
    return path.startsWith(QLatin1String("/dev/pts/"));
}

}  // namespace p7
