// SPDX-License-Identifier: GPL-3.0-or-later
// The steps the network commands share: find the module, read it, write changed records on top
// of its reply and check the result. Every way a step can go wrong ends the program with its
// exit code and a message; the continuation runs only when the step got what it needed.
#pragma once

#include "NetSession.h"
#include "ProfileNames.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace p7ctl {

struct GlobalOptions;

NetSession* newSession(const GlobalOptions& options);

// After a search: ends the program (and says true) when it could not run, the port being in use
// or the PC having no address to search from.
bool searchFailed(NetSession* session);

// Searches for the module by its MAC and hands it on.
void withModule(NetSession* session, const QString& macArgument, bool needSupported,
                std::function<void(const FoundDevice&)> then);

// Reads it; owner is the UserMAC its reply carries (the device's MAC when empty).
void readModule(NetSession* session, const FoundDevice& device,
                std::function<void(const ReadResult&)> then, const QString& owner = {});

// A change to write: the records as the module should hold them, and the fields the user named
// (the others go back as the module sent them).
struct WriteRequest {
    ModuleRecords records;
    QStringList named;
    bool withCloud = false;
    bool verify = false;
};

// Refuses what cannot be written as asked, builds the blocks on the module's reply, sends the
// write sequence, collects the verdicts and, with verify, reads the module back. Then done()
// with whether the read-back was checked.
void writeRecords(NetSession* session, const FoundDevice& device, const ReadResult& read,
                  const WriteRequest& request, std::function<void(bool verified)> done);

// The verdicts of the module as an exit code; the ones that are not "ACK" are reported.
int verdictsOutcome(const struct Verdicts& verdicts, QString& message);

}  // namespace p7ctl
