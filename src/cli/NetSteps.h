// SPDX-License-Identifier: GPL-3.0-or-later
// The steps the network commands share: find the module, read it, write changed records on top
// of its reply and check the result. Each is a batch of one module on the operations library's
// engine. Every way a step can go wrong ends the program with its exit code and a message; the
// continuation runs only when the step got what it needed.
#pragma once

#include "Module.h"
#include "NetSession.h"
#include "ProfileNames.h"

#include "BatchSource.h"
#include "AddressRules.h"
#include "ModuleRequest.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace p7ctl {

struct GlobalOptions;

NetSession* newSession(const GlobalOptions& options);

// After a search: ends the program (and says true) when it could not run, the port being in use
// or the PC having no address to search from.
bool searchFailed(NetSession* session);

// Modules among found that answer under the same MAC as another: a command to that MAC reaches
// all of them. "address, address" by MAC text.
QMap<QString, QStringList> sharedMacs(const QList<p7::Module>& found);

// Searches for the module by its MAC and hands it on.
void withModule(NetSession* session, const QString& macArgument, bool needSupported,
                std::function<void(const p7::Module&)> then);

// What a read found: the records, and the replies a write builds on.
struct ReadResult {
    ModuleRecords records;
    p7::Bytes paramReply;
    std::optional<p7::Bytes> cloudReply;
};

// withModule for a write: a MAC that other modules answer under too is refused (its base block
// would copy one identity onto all of them), in text and JSON alike, before anything is sent.
// The other modules the search found are handed on too.
void withModuleToWrite(NetSession* session, const QString& macArgument,
                       std::function<void(const p7::Module&, const QList<p7::Module>& found)> then);

// Reads it; owner is the UserMAC its reply carries (the module's MAC when null).
// With fallback, a login refused is tried once more with fallback (a read-back after a new login
// that the module has not taken).
void readModule(NetSession* session, const p7::Module& module, std::function<void(const ReadResult&)> then,
                const p7::MacAddress& owner = {}, const std::optional<p7::Login>& fallback = std::nullopt);

// A change to write: the records as the module should hold them (built from the module's own
// reply by `change`), and the fields the user named (the others go back as the module sent them).
struct WriteRequest {
    std::function<std::variant<ModuleRecords, QString>(const ModuleRecords& module)> change;
    QStringList named;
    bool withCloud = false;
    bool verify = false;
    p7::AddressScope scope;  // where the module's new address may lie
};

// Reads the module, refuses what cannot be written as asked, builds the blocks on its reply,
// sends the write sequence and, with verify, reads the module back. Then done() with whether the
// read-back was checked.
void writeRecords(NetSession* session, const p7::Module& module, const WriteRequest& request,
                  std::function<void(bool verified)> done);

// A module's outcome as an exit status, and the message that says why when it is not 0.
int batchItemStatus(const p7::BatchItem& item, QString& message, const QString& detail = {});

}  // namespace p7ctl
