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
    Silent,            // answers nothing at all
    Mute,              // answers the search, then nothing: a module that stops answering
    Checksum,          // answers every command addressed to it with 45 xx
    Foreign193,        // answers everything with 193 bytes, like a module of another family
    Foreign256,        // the same with 256 bytes
    OddLength,         // answers everything with a datagram of oddLength bytes
    LateDuplicateAck,  // every ACK is sent again duplicateMs later
    RefuseBase,        // answers a base block write with refuseWith and keeps its block
    RefusePort,        // the same for the port block
    Impostor,          // answers reads addressed to impersonate as if it were that module
    OtherAddress,      // answers commands from answerFromIp, not from the address it reports
    WrongCodeAck,      // does no command, but acknowledges each naming another command's code
    WrongPortAck,      // does no command, but acknowledges each from another port of its address
    StaleSender,       // after a restart reports its new address, yet answers from the one it had
    WrongAddress,      // a static address written takes effect as answerFromIp instead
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
    int restartMs = 0;                   // how long it answers nothing after a restart
    int duplicateMs = 550;               // LateDuplicateAck: the delay of the second ACK
    std::uint8_t refuseWith = p7::udp::VerdictOtherErr;  // RefuseBase, RefusePort: E or P
    std::array<std::uint8_t, 6> impersonate{};           // Impostor: the MAC it answers for
    std::string answerFromIp;            // OtherAddress: the second address of its host; WrongAddress: where it ends
    // The login written to its base block is the one it accepts from its next restart (an XC
    // module's end-write) on, as a real module's; off, it keeps user and password whatever is
    // written (tests that store one password and log in with another).
    bool takesWrittenLogin = false;
};

// One datagram the module sends: from which of its addresses, and after how long.
struct UdpReply {
    p7::Bytes bytes;
    std::string fromIp;
    std::int64_t delayMs = 0;
    bool otherPort = false;  // leaves from another port of fromIp than the module's own
};

// How many commands of each kind reached the module (addressed to its MAC, or to the MAC an
// impostor answers for), whatever their outcome.
struct UdpCommandCounts {
    int reads = 0;
    int baseWrites = 0;
    int portWrites = 0;
    int cloudWrites = 0;
    int restarts = 0;
    int endWrites = 0;
    int factoryResets = 0;
    int other = 0;
};

// One command the module took, for the state dump.
struct UdpReceivedCommand {
    std::size_t length = 0;
    std::uint8_t code = 0;
    std::uint16_t port = 0;    // where it arrived
    std::int64_t atMs = 0;     // steady clock
    std::string outcome;       // "ACK", "login", "checksum", "other", "read", "silent"...
    std::string answeredFrom;  // the address its answer left from; empty without an answer
    std::int64_t duplicateAfterMs = -1;  // LateDuplicateAck: when the second ACK follows
};

class UdpModule {
public:
    explicit UdpModule(UdpModuleConfig config);

    // What the module sends back for one datagram that arrived on localPort at nowMs; empty when
    // it does not answer. Everything goes out from answerPort(), but what is marked otherPort.
    std::vector<UdpReply> handle(p7::ByteView datagram, std::uint16_t localPort, std::int64_t nowMs);

    std::uint16_t answerPort() const;
    // A fault that acknowledges what it never does, in a way a careful PC does not take.
    bool forgesAcks() const;
    // The address it answers from and reports: the configured one until a restart takes the
    // static address of its base block.
    const std::string& currentIp() const { return currentIp_; }
    // Where its datagrams leave from: the current address, but the configured one for StaleSender.
    const std::string& sourceIp() const
    {
        return config_.fault == UdpFault::StaleSender ? config_.ip : currentIp_;
    }
    // The prefix length of the subnet mask that came with that address; 24 when it was no mask.
    int currentPrefixLength() const { return currentPrefixLength_; }
    // While restarting it answers nothing.
    bool restartingAt(std::int64_t nowMs) const { return nowMs < silentUntilMs_; }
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
    const UdpCommandCounts& counts() const { return counts_; }
    // A new firmware reports its own version.
    void setVersion(int version) { config_.version = version; }

    // Fills a base and a port block that look like a module fresh from the factory, holding
    // the config's address, name and login.
    static p7::Bytes defaultBase(const UdpModuleConfig& config);
    static p7::Bytes defaultPort();

private:
    std::vector<p7::Bytes> answerCommand(const p7::udp::ParsedCommand& command, UdpReceivedCommand& log,
                                         std::int64_t nowMs);
    std::vector<UdpReply> answerSearch();
    std::vector<UdpReply> answerAsImpostor(const p7::udp::ParsedCommand& command, std::size_t length,
                                           std::uint16_t localPort, std::int64_t nowMs);
    std::optional<p7::Bytes> faultReply() const;
    bool loginMatches(const p7::udp::ParsedCommand& command) const;
    bool refuses(std::uint8_t code) const;
    void count(std::uint8_t code);
    void takeUserMac();
    void takeAddress();
    void takeLogin();
    void restart(std::int64_t nowMs);

    UdpModuleConfig config_;
    p7::Bytes base_;
    p7::Bytes port_;
    std::optional<p7::Bytes> cloud_;
    std::array<std::uint8_t, 6> activeMac_{};
    std::string currentIp_;
    std::string activeUser_;      // the login it accepts now
    std::string activePassword_;
    int currentPrefixLength_ = 24;
    std::int64_t silentUntilMs_ = 0;
    std::vector<UdpReceivedCommand> received_;
    UdpCommandCounts counts_;
    int searches_ = 0;
    int restarts_ = 0;
    int factoryResets_ = 0;
    int endWrites_ = 0;
};

}  // namespace p7sim
