// SPDX-License-Identifier: GPL-3.0-or-later
// What the UDP service asks a module and what comes of it. Every read, command and write
// sequence is a request to one module (its MAC, the address it answers from, its route); an
// answer counts for a request only when it comes from that module's address while the request
// awaits it, and every request ends once with a result.
#pragma once

#include "Module.h"
#include "Unit_Public.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace p7 {

// The module login every command carries.
struct Login {
    std::string user;
    std::string password;
    bool operator==(const Login&) const = default;
};

using RequestId = std::uint64_t;

enum class RequestKind { Read, Command, WriteSequence };

// How a request ended.
enum class RequestOutcome {
    Done,           // read: the reply came; command or write: every datagram acknowledged
    LoginRejected,  // the module refused the login
    ModuleError,    // another error or a checksum error from the module
    NoAnswer,       // nothing (or not every verdict) within the wait
    NotSent,        // nothing could be built or sent, or the request was cancelled before
    OtherAddress,   // the module answered, but from another address than the one it was found at
    Unsure,         // more answers came from the module's address than datagrams went to it (a
                    // duplicate, or another party): what the module did cannot be told
};

// One verdict of the module: MsgAck, MsgPswdErr, MsgOtherErr or MsgCheckErr, with its text (for
// MsgCheckErr the checksum the module computed).
struct Verdict {
    int code = 0;
    QString text;
    // The command code a 4-byte answer carries (its byte 2): the datagram it answers. None for a
    // checksum error, which names no command.
    std::optional<std::uint8_t> answers;
    bool isAck() const { return code == MsgAck; }
};

// One datagram of a request (a write sequence has several) and what became of it.
struct RequestStep {
    std::uint8_t code = 0;
    bool sent = false;
    std::optional<Verdict> verdict;
};

// A module's parameter reply, with the bytes a write builds on and the address it came from.
struct ParamReply {
    TBaseParam base;
    TPortParam port;
    Bytes bytes;  // the 130-byte reply
    QString peer;
    int kind = KindNone;  // by the port it came from
    std::optional<TCloudParam> cloud;
    std::optional<Bytes> cloudBytes;  // the 50-byte cloud reply, from the same address
};

struct RequestResult {
    RequestId id = 0;
    RequestKind kind = RequestKind::Read;
    Module target;
    std::uint8_t code = 0;  // the command code (CmdReadParam for a read, the first write's code)
    RequestOutcome outcome = RequestOutcome::NoAnswer;
    QList<Verdict> verdicts;  // every verdict it got, in arrival order
    int expectedVerdicts = 0;
    std::vector<RequestStep> steps;  // in the order they were to leave
    // The sequence was stopped before its last datagram (a block refused, or answers that did not
    // add up): what had not left never did, the closing restart or end-write above all.
    bool stopped = false;
    std::optional<ParamReply> reply;  // a read's reply
    // Addresses that answered meanwhile instead of the module's: for OtherAddress and NoAnswer.
    QStringList otherSenders;

    // The steps the module acknowledged, in order.
    std::vector<std::uint8_t> acknowledgedCodes() const;
};

// The outcome a list of verdicts gives when `expected` were awaited: a rejected login first, then
// a module error, then acknowledgements short of the count.
RequestOutcome OutcomeOfVerdicts(const QList<Verdict>& verdicts, int expected);

bool IsVerdictCode(int code);

}  // namespace p7

Q_DECLARE_METATYPE(p7::Login)
Q_DECLARE_METATYPE(p7::ParamReply)
Q_DECLARE_METATYPE(p7::RequestResult)
Q_DECLARE_METATYPE(p7::Verdict)
