// SPDX-License-Identifier: GPL-3.0-or-later
// The module side of the serial configuration exchange: one XA, XB or XC module in its
// configuration mode. It takes the bytes the PC sends, finds the frames in them, answers read
// requests with its parameters and applies write frames whose checksum is right.
#pragma once

#include "PageValues.h"
#include "Unit_Public.h"
#include "XaBody.h"

#include <QJsonObject>

#include <array>
#include <vector>

namespace p7sim {

class SerialSimModule {
public:
    // XA and XC keep an XA body; XB keeps its base and port blocks.
    SerialSimModule(p7::DevKind kind, const p7::XaBody& body, const p7::XbPageValues& xbPage);

    bool valid() const { return valid_; }
    p7::DevKind kind() const { return kind_; }

    // Takes received bytes and returns the answers, in order, to the complete frames among
    // them. Bytes before a frame header are skipped; an unfinished frame waits for the rest.
    std::vector<p7::Bytes> feed(p7::ByteView bytes);
    // Forgets an unfinished frame (the PC stopped in the middle of one).
    void dropPartial();
    bool hasPartial() const { return !input_.empty(); }
    // Counts bytes that a silent module ignored.
    void ignore(std::size_t count) { ignoredBytes_ += count; }

    QJsonObject state() const;

private:
    std::vector<p7::Bytes> handleFrame(p7::ByteView frame);
    p7::Bytes xaReply() const;
    p7::Bytes xbReply() const;

    p7::DevKind kind_;
    bool valid_ = true;
    p7::Bytes input_;
    p7::XaBody body_{};
    std::array<std::uint8_t, p7::BaseBlockLen> base_{};
    std::array<std::uint8_t, p7::PortBlockLen> port_{};
    int reads_ = 0;
    int writes_ = 0;
    int badFrames_ = 0;
    int foreignRequests_ = 0;  // read requests for another model, left unanswered
    std::size_t skippedBytes_ = 0;
    std::size_t ignoredBytes_ = 0;
};

}  // namespace p7sim
