// SPDX-License-Identifier: GPL-3.0-or-later
// A request while the book holds it: shared by the book's two files (its life, and the answers
// it takes), seen by nobody else.
#pragma once

#include "RequestBook.h"

class QTimer;

namespace p7 {

struct RequestBook::Pending {
    RequestResult result;
    Login login;
    std::string mac;  // compact, as the datagrams take it
    MacAddress owner;
    CloudReply cloud = CloudReply::Awaited;
    std::uint16_t port = 0;
    std::vector<WriteStep> steps;
    std::size_t nextStep = 0;
    bool awaitingSend = false;  // a step is with the sender and has not left yet
    int sent = 0;               // datagrams that left
    int outstanding = 0;        // datagrams that left and have no verdict yet
    bool active = false;
    std::int64_t activatedMs = 0;
    bool answeredElsewhere = false;  // a reply with its MAC came from another address
    // A copy of an answer came while datagrams still wait for theirs: nothing more is sent, and
    // the request is never done.
    bool doubtful = false;
    QString key;
    QTimer* timer = nullptr;  // the spacing of a sequence, then the wait for answers
};

}  // namespace p7
