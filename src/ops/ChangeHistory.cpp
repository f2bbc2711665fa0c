// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChangeHistory.h"

#include "FileReader.h"
#include "UserAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <variant>

#ifdef Q_OS_UNIX
#endif

namespace p7 {

// Keeps a log of changes made to modules, one JSON object per line, in a file that is moved aside
// as it grows. history::setUp names the file; history::record stamps an entry with time, user,
// host and front end and hands it to HistoryFile::append, which rotates first if the line would
// not fit. HistoryFile::read goes through the rotated files and the current one. Until setUp has
// given a path, record does nothing.
Q_LOGGING_CATEGORY(lcHistory, "p7.ops.history", QtInfoMsg)

namespace {

constexpr const char* FileName = "history.jsonl";
constexpr int LockWaitMs = 2000;

QString timeText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace

QJsonObject HistoryEntry::toJson() const
{
    QJsonArray list;
    for (const HistoryChange& c : changes) {
        QJsonObject o{{"field", c.field}, {"before", c.before}, {"after", c.after}};
        if (c.secret)
            o.insert(QStringLiteral("secret"), true);
        list.append(o);
    }
    QJsonObject o{{"time", timeText(time)},     {"user", user},           {"host", host},
                  {"frontEnd", frontEnd},       {"mac", mac},             {"address", address},
                  {"operation", operation},     {"changes", list},        {"outcome", outcome}};
    if (!detail.isEmpty())
        o.insert(QStringLiteral("detail"), detail);
    if (!changeId.isEmpty())
        o.insert(QStringLiteral("change_id"), changeId);
    if (!imageSha256.isEmpty())
        o.insert(QStringLiteral("image"), QJsonObject{{"file", imageFile},
                                                      {"size", static_cast<double>(imageSize)},
                                                      {"sha256", imageSha256}});
    return o;
}

std::optional<HistoryEntry> HistoryEntry::fromJson(const QJsonObject& o)
{
    HistoryEntry e;
    e.time = QDateTime::fromString(o.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
    e.operation = o.value(QLatin1String("operation")).toString();
    if (!e.time.isValid() || e.operation.isEmpty())
        return std::nullopt;
    e.time = e.time.toUTC();
    e.user = o.value(QLatin1String("user")).toString();
    e.host = o.value(QLatin1String("host")).toString();
    e.frontEnd = o.value(QLatin1String("frontEnd")).toString();
    e.mac = o.value(QLatin1String("mac")).toString();
    e.address = o.value(QLatin1String("address")).toString();
    e.outcome = o.value(QLatin1String("outcome")).toString();
    e.detail = o.value(QLatin1String("detail")).toString();
    e.changeId = o.value(QLatin1String("change_id")).toString();
    const QJsonObject image = o.value(QLatin1String("image")).toObject();
    e.imageFile = image.value(QLatin1String("file")).toString();
    e.imageSize = static_cast<qint64>(image.value(QLatin1String("size")).toDouble());
    e.imageSha256 = image.value(QLatin1String("sha256")).toString();
    for (const QJsonValue& v : o.value(QLatin1String("changes")).toArray()) {
        const QJsonObject c = v.toObject();
        e.changes.append({c.value(QLatin1String("field")).toString(), c.value(QLatin1String("before")).toString(),
                          c.value(QLatin1String("after")).toString(), c.value(QLatin1String("secret")).toBool()});
    }
    return e;
}

HistoryFile::HistoryFile(QString path, qint64 rotateBytes) : path_(std::move(path)), rotateBytes_(rotateBytes) {}

QString HistoryFile::rotatedPath(int n) const
{
    const QFileInfo info(path_);
    // The number goes before the suffix: history.jsonl gives history.1.jsonl for the newest
    // rotated file, and higher numbers are older.
    return info.dir().filePath(QStringLiteral("%1.%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
}

void HistoryFile::rotateIfFull(qint64 adding) const
{
    // The new line is counted in: with a limit of 1000 bytes, a file of 900 still takes a line of
    // 100 but is moved for one of 101. A missing file counts as 0 bytes.
    if (QFileInfo(path_).size() + adding <= rotateBytes_)
        return;
    // The window and p7ctl may both find the file full: one moves it, the other sees it moved.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    if (!lock.tryLock(LockWaitMs))
        return;  // appending to a full file loses nothing
    // Looked at again under the lock: another process may have moved the file while this one
    // waited, and a second move would push the fresh file down and drop the oldest for nothing.
    if (QFileInfo(path_).size() + adding <= rotateBytes_)
        return;
    QFile::remove(rotatedPath(KeptFiles));
    // From the highest number down, so that each target name is free: QFile::rename does not
    // overwrite. Were KeptFiles 3, file 2 would become 3, then 1 become 2, and last the current
    // file become 1.
    for (int n = KeptFiles - 1; n >= 1; --n)
        QFile::rename(rotatedPath(n), rotatedPath(n + 1));
    QFile::rename(path_, rotatedPath(1));
}

namespace {

bool endsTorn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0 || !file.seek(file.size() - 1))
        return false;
    char last = '\n';
    return file.getChar(&last) && last != '\n';
}

}  // namespace

std::optional<QString> HistoryFile::append(const HistoryEntry& entry) const
{
    const QByteArray line = QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact) + '\n';
    const QFileInfo info(path_);
    if (!info.dir().exists() && !QDir().mkpath(info.absolutePath()))
        return QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
    if (const QString why = NotAFileReason(KindOfPath(path_)); !why.isEmpty())
        return why;  // a pipe would block the append, a device would swallow it
    rotateIfFull(line.size());
    QFile file(path_);
    const bool created = !file.exists();
    // Unbuffered and opened for appending: the line goes to the system in one write, at the end
    // of the file whoever else appends.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return file.errorString();
    if (created)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A program killed in the middle of its line (the system may stop a long write between two
    // pages) leaves it without its line end: this line starts on a line of its own, or it would
    // be lost in the torn one.
    const QByteArray out = endsTorn(path_) ? '\n' + line : line;
    const qint64 before = file.size();
    errno = 0;
    const qint64 written = file.write(out);
    const int writeErrno = errno;
    if (written == out.size())
        return std::nullopt;
    // A full disk takes part of the line: that part goes again, unless another program has
    // appended behind it meanwhile (then it stays a broken line, and the whole line is kept).
    if (written > 0 && file.size() == before + written)
        file.resize(before);
    // The system's reason ("No space left on device"), which Qt does not always pass on.
    return writeErrno != 0 ? QString::fromLocal8Bit(std::strerror(writeErrno)) : file.errorString();
}

HistoryRead HistoryFile::read(const std::optional<MacAddress>& mac) const
{
    HistoryRead out;
    QStringList files;
    for (int n = KeptFiles; n >= 1; --n)
        files << rotatedPath(n);
    files << path_;
    const QString macText = mac ? QString::fromStdString(mac->text()) : QString();
    for (const QString& path : files) {
        if (KindOfPath(path) == PathKind::NotThere)
            continue;
        // A file moves aside at rotateBytes_: one far larger than that is no history file.
        const auto read = ReadSmallFile(path, std::max<qint64>(rotateBytes_, RotateBytes) * 2);
        if (const QString* why = std::get_if<QString>(&read)) {
            out.error = QStringLiteral("%1: %2").arg(path, *why);
            continue;
        }
        const QList<QByteArray> lines = std::get<QByteArray>(read).split('\n');
        for (const QByteArray& line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            const auto entry = doc.isObject() ? HistoryEntry::fromJson(doc.object()) : std::nullopt;
            if (!entry) {
                ++out.brokenLines;
                continue;
            }
            if (mac && entry->mac != macText)
                continue;
            out.entries.append(*entry);
        }
    }
    return out;
}

namespace history {

namespace {

struct State {
    QString frontEnd;
    QString path;
    QString changeId;
    bool warned = false;
    QList<HistoryEntry> unwritten;  // oldest first
    int lost = 0;                   // beyond MaxUnwritten: whose they were is not known
};

State& state()
{
    static State s;
    return s;
}

}  // namespace

void setUp(const QString& frontEnd, const QString& path)
{
    state() = State{frontEnd, path, state().changeId, false, {}, 0};
}

void setChangeId(const QString& id)
{
    state().changeId = id;
}

QString changeId()
{
    return state().changeId;
}

std::optional<QString> changeIdError(const QString& id, bool chinese)
{
    if (id.size() > MaxChangeIdLength)
        return (chinese ? QString::fromUtf8("超过%1个字符") : QStringLiteral("longer than %1 characters"))
            .arg(MaxChangeIdLength);
    for (const QChar c : id)
        if (!c.isPrint())
            return (chinese ? QString::fromUtf8("含有不可打印的字符（U+%1）")
                            : QStringLiteral("it holds a character that is not printable (U+%1)"))
                .arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return std::nullopt;
}

bool isOn()
{
    return !state().path.isEmpty();
}

QString path()
{
    return state().path;
}

QString userName()
{
    QString user;
    for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
        user = qEnvironmentVariable(variable);
        if (!user.isEmpty())
            break;
    }
    // A service or a bare shell may set none of them: the account the process runs as.
    if (user.isEmpty())
        user = AccountName();
    if (user.isEmpty())
        user = QStringLiteral("?");
    // Who ran sudo is who made the change.
    const QString sudoUser = qEnvironmentVariable("SUDO_USER");
    // Adds the sudo user to the account rather than replacing it: root run by anna gives "root
    // (sudo: anna)".
    if (!sudoUser.isEmpty() && sudoUser != user)
        user += QStringLiteral(" (sudo: %1)").arg(sudoUser);
    return user;
}

std::optional<QString> record(HistoryEntry entry)
{
    State& s = state();
    if (s.path.isEmpty())
        return std::nullopt;
    entry.time = QDateTime::currentDateTimeUtc();
    entry.user = userName();
    entry.host = QSysInfo::machineHostName();
    entry.frontEnd = s.frontEnd;
    entry.changeId = s.changeId;
    // The lines kept from before go first; while they cannot, this one waits behind them.
    auto error = writeUnwritten();
    if (!error) {
        error = HistoryFile(s.path).append(entry);
        if (error)
            error = QStringLiteral("%1: %2").arg(s.path, *error);
    }
    if (!error)
        return std::nullopt;
    if (!s.warned) {
        s.warned = true;
        qCWarning(lcHistory).noquote() << "the change history cannot be written:" << *error;
    }
    if (s.unwritten.size() < MaxUnwritten)
        s.unwritten.append(entry);
    else
        ++s.lost;
    return error;
}

std::optional<QString> writeUnwritten()
{
    State& s = state();
    if (s.path.isEmpty())
        return std::nullopt;
    const HistoryFile file(s.path);
    while (!s.unwritten.isEmpty()) {
        if (const auto error = file.append(s.unwritten.front()))
            return QStringLiteral("%1: %2").arg(s.path, *error);
        s.unwritten.removeFirst();
    }
    return std::nullopt;
}

bool isUnwritten(const QString& mac)
{
    const QList<HistoryEntry>& kept = state().unwritten;
    if (state().lost > 0)
        return true;
    return std::any_of(kept.begin(), kept.end(), [&](const HistoryEntry& e) { return mac.isEmpty() || e.mac == mac; });
}

QString defaultPath(const QString& configDir, bool demo)
{
    // A given configuration folder wins over demo, which only changes the default location.
    if (!configDir.isEmpty())
        return QDir(configDir).filePath(QLatin1String(FileName));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/p7config");
    if (demo)
        folder += QStringLiteral("/demo");
    return folder + QLatin1Char('/') + QLatin1String(FileName);
}

}  // namespace history

}  // namespace p7
