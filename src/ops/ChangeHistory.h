// SPDX-License-Identifier: GPL-3.0-or-later
// The change history: one line for every write, restart, factory reset, address assignment,
// login change and upgrade either front end carries out, in a file of the user's data folder,
// for whoever must later tell who changed what on which module, and when. Each line is one JSON
// object, appended with a single write of the whole line to a file opened for appending, so the
// window and p7ctl can append to one file at once; a program killed in the middle of a line
// leaves at most that one line torn (read as broken), and the next line starts on its own. At RotateBytes the file moves aside (KeptFiles of them are kept).
// Secrets never reach the file: a password or cloud code is written as the mask, its change as
// "changed".
#pragma once

#include "MacAddress.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace p7 {

struct HistoryChange {
    QString field;
    QString before;
    QString after;
    bool secret = false;  // before and after are masks: only that it changed is told
    bool operator==(const HistoryChange&) const = default;
};

struct HistoryEntry {
    QDateTime time;     // UTC
    QString user;       // the computer's user (and the one sudo ran for)
    QString host;
    QString frontEnd;   // "p7config" or "p7ctl"
    QString mac;        // "00 11 AA BB CC 0F"; empty for a module that names none (XA on a cable)
    QString address;    // its address, or the serial port
    QString operation;  // see the History* operation names below
    QList<HistoryChange> changes;
    QString outcome;    // "done", "login-rejected", ... (OutcomeKey), or an upgrade verdict
    QString detail;     // why, in English, when the outcome alone does not say
    QString changeId;   // the run or change it belongs to, as its caller named it (empty: none)
    // An upgrade's image: its file, size and SHA-256 (lower-case hex); empty when none.
    QString imageFile;
    qint64 imageSize = 0;
    QString imageSha256;

    QJsonObject toJson() const;
    static std::optional<HistoryEntry> fromJson(const QJsonObject& json);
};

// The operation names a line carries.
namespace historyop {
inline constexpr const char* Write = "write";
inline constexpr const char* Address = "address";  // a write of the address fields only
inline constexpr const char* Login = "login";      // a write of the login only
inline constexpr const char* Restart = "restart";
inline constexpr const char* FactoryReset = "factory-reset";
inline constexpr const char* Upgrade = "upgrade";
inline constexpr const char* Replace = "replace";  // a failed module's settings given to a new one
inline constexpr const char* Restore = "restore";  // a module given back settings it held
}  // namespace historyop

// What a history file holds: its entries, oldest first, and the lines that could not be read.
struct HistoryRead {
    QList<HistoryEntry> entries;
    int brokenLines = 0;
    QString error;  // a file that exists but cannot be read
};

class HistoryFile {
public:
    static constexpr qint64 RotateBytes = 2 * 1024 * 1024;
    static constexpr int KeptFiles = 4;

    explicit HistoryFile(QString path, qint64 rotateBytes = RotateBytes);
    const QString& path() const { return path_; }

    // Appends the entry as one line; the reason when it could not.
    std::optional<QString> append(const HistoryEntry& entry) const;
    // Every entry of the file and of those rotated aside, oldest first; with mac, only its.
    HistoryRead read(const std::optional<MacAddress>& mac = std::nullopt) const;
    // The file n places aside (1: the newest of them).
    QString rotatedPath(int n) const;

private:
    void rotateIfFull(qint64 adding) const;

    QString path_;
    qint64 rotateBytes_;
};

// The history file of this run, set once by the front end at its start; until then nothing is
// recorded (tests that do not ask for one write nowhere).
namespace history {

// frontEnd: "p7config" or "p7ctl"; path: the file (empty: none).
void setUp(const QString& frontEnd, const QString& path);
bool isOn();
QString path();
// The change id every line of this run carries from now on (empty: none).
void setChangeId(const QString& id);
QString changeId();
// Fills in time, user, host, front end and change id, and appends. A failure is logged once as a
// warning, and returned: the caller says it as a local failure beside what the module did.
// A line that could not be written is kept in memory (up to MaxUnwritten) and written, before
// any later one, as soon as the file takes lines again: a disk full for a moment loses none, and
// the file keeps the order they happened in.
std::optional<QString> record(HistoryEntry entry);
inline constexpr int MaxUnwritten = 10000;
// Writes the lines kept unwritten; why some still cannot be, when they cannot.
std::optional<QString> writeUnwritten();
// Whether a line of this module is still kept unwritten (any line for an empty mac); true for
// every module once a line was lost beyond MaxUnwritten.
bool isUnwritten(const QString& mac = {});
// A change id as p7ctl takes it: why it is refused, or nothing. Printable text, at most
// MaxChangeIdLength characters.
inline constexpr int MaxChangeIdLength = 200;
std::optional<QString> changeIdError(const QString& id, bool chinese);

// $XDG_DATA_HOME/p7config (or ~/.local/share/p7config), or configDir when one is given; a
// demo's history apart from the real one (in demo/), as its settings are.
QString defaultPath(const QString& configDir, bool demo);

// The computer's user as the history names it: the login name, and the one sudo ran for.
QString userName();

}  // namespace history

}  // namespace p7
