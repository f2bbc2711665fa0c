// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated XB or XC module on the network, without sockets: it takes a datagram and says
// what the module sends back. The module side of the UDP configuration protocol.
#pragma once

#include "UdpDatagrams.h"
#include "Unit_Public.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace p7sim {

enum class AnswerMode { Unicast, Broadcast };

// Faults a module can be asked to show.
enum class UdpFault {
    None,
    Silent,      // answers nothing at all
    Mute,        // answers the search, then nothing: a module that stops answering
    Checksum,    // answers every command addressed to it with 45 xx
    Foreign193,  // answers everything with 193 bytes, like a module of another family
    Foreign256,  // the same with 256 bytes
    OddLength,   // answers everything with a datagram of oddLength bytes
};

struct UdpModuleConfig {
    std::string ip;                      // what the search reply reports
    std::array<std::uint8_t, 6> mac{};
    std::string name;                    // raw GBK bytes, at most 14 in the search reply
    int version = 2005;
    p7::DevKind kind = p7::KindXB;       // XB answers from SearchPort, XC from XCCmdPort
    std::string user;                    // the login it accepts
    std::string password;
    p7::Bytes base;                      // 67 bytes
    p7::Bytes port;                      // 63 bytes
    std::optional<p7::Bytes> cloud;      // 50 bytes; when present a read also gets the cloud reply
    AnswerMode answer = AnswerMode::Unicast;
    UdpFault fault = UdpFault::None;
    int oddLength = 41;
};

// One command the module took, for the state dump.
struct UdpReceivedCommand {
    std::size_t length = 0;
    std::uint8_t code = 0;
    std::uint16_t port = 0;    // where it arrived
    std::int64_t atMs = 0;     // steady clock
    std::string outcome;       // "ACK", "login", "checksum", "other", "read", "silent"...
};

class UdpModule {
public:
    explicit UdpModule(UdpModuleConfig config);

    // What the module sends back for one datagram that arrived on localPort; empty when it does
    // not answer. Everything goes out from answerPort().
    std::vector<p7::Bytes> handle(p7::ByteView datagram, std::uint16_t localPort, std::int64_t nowMs);

    std::uint16_t answerPort() const;
    // The MAC the module answers under: the UserMAC of its base block as it was at its last
    // start (or restart, or factory reset), its own MAC when that is all FF (or all zero).
    const std::array<std::uint8_t, 6>& activeMac() const { return activeMac_; }
    const UdpModuleConfig& config() const { return config_; }
    const p7::Bytes& base() const { return base_; }
    const p7::Bytes& port() const { return port_; }
    const std::optional<p7::Bytes>& cloud() const { return cloud_; }
    const std::vector<UdpReceivedCommand>& received() const { return received_; }
    int searches() const { return searches_; }
    int restarts() const { return restarts_; }
    int factoryResets() const { return factoryResets_; }
    int endWrites() const { return endWrites_; }

    // Fills a base and a port block that look like a module fresh from the factory, holding
    // the config's address, name and login.
    static p7::Bytes defaultBase(const UdpModuleConfig& config);
    static p7::Bytes defaultPort();

private:
    std::vector<p7::Bytes> answerCommand(const p7::udp::ParsedCommand& command, UdpReceivedCommand& log);
    std::optional<p7::Bytes> faultReply() const;
    bool loginMatches(const p7::udp::ParsedCommand& command) const;
    void takeUserMac();

    UdpModuleConfig config_;
    p7::Bytes base_;
    p7::Bytes port_;
    std::optional<p7::Bytes> cloud_;
    std::array<std::uint8_t, 6> activeMac_{};
    std::vector<UdpReceivedCommand> received_;
    int searches_ = 0;
    int restarts_ = 0;
    int factoryResets_ = 0;
    int endWrites_ = 0;
};

}  // namespace p7sim
