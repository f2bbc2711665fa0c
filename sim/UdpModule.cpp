// SPDX-License-Identifier: GPL-3.0-or-later
#include "UdpModule.h"

#include "ByteFields.h"
#include "ParamLayout.h"
#include "Unit_ProFun.h"

#include <algorithm>

namespace p7sim {

using namespace p7;
using namespace p7::layout;

namespace {

// The result of PutWordLE is dropped: the calls here pass constant values and layout offsets that
// lie inside a block already made at full length.
void putWord(Bytes& b, std::size_t offset, int value)
{
    (void)PutWordLE(b, value, offset);
}

// The span is made from a raw pointer, so nothing checks it against the size of b: offset + 4 must
// not pass its end. The result is dropped, so a caller is not told about text that could not be
// converted.
void putIp(Bytes& b, std::size_t offset, const std::string& text)
{
    (void)IPTextToBytesLE(text, std::span<std::uint8_t, 4>(b.data() + offset, 4));
}

// Gives the exact block length a write command must carry. Zero means the command takes no block,
// and answerCommand then refuses one that has it.
std::size_t expectedBlockLen(std::uint8_t code)
{
    switch (code) {
    case CmdWriteBase:
        return BaseBlockLen;
    case CmdWritePort:
        return PortBlockLen;
    case CmdWriteCloud:
        return CloudReplyLen;
    // Reads, restarts, end-writes, factory resets and unknown codes all land here.
    default:
        return 0;
    }
}

// The prefix length of the subnet mask in a base block; 24 when that is no mask.
int prefixOfMask(const Bytes& base)
{
    std::uint32_t mask = 0;
    for (int i = 3; i >= 0; --i)
        mask = (mask << 8) | base[BaseSubnetMask + i];
    // Counts the ones from the top bit. The test for 32 comes first because shifting a 32-bit
    // value by 32 is undefined; the zero case below is split off for the same reason.
    int length = 0;
    while (length < 32 && (mask & (0x80000000u >> length)))
        ++length;
    // Ones, then zeros, and not empty: else it is no mask.
    const std::uint32_t expected = length == 0 ? 0 : ~0u << (32 - length);
    return (length == 0 || mask != expected) ? 24 : length;
}

}  // namespace

// Sets up two layers of state: config_ keeps what a factory reset goes back to, while base_,
// port_, cloud_ and the active values are what commands read and change.
UdpModule::UdpModule(UdpModuleConfig config) : config_(std::move(config))
{
    // The other methods index the blocks at fixed offsets, so only the exact length will do. A
    // block of another length, an empty one included, is replaced in config_ itself, so that a
    // factory reset finds a full block too.
    if (config_.base.size() != static_cast<std::size_t>(BaseBlockLen))
        config_.base = defaultBase(config_);
    if (config_.port.size() != static_cast<std::size_t>(PortBlockLen))
        config_.port = defaultPort();
    base_ = config_.base;
    port_ = config_.port;
    cloud_ = config_.cloud;
    // Address and login start from the config, not from the base block. A block with another
    // StaticIP therefore shows its address only after a restart.
    currentIp_ = config_.ip;
    currentPrefixLength_ = prefixOfMask(base_);
    activeUser_ = config_.user;
    activePassword_ = config_.password;
    // Reads base_, so it has to come after the block is in place.
    takeUserMac();
}

// Makes the login stored in base_ the one loginMatches compares with. Writing the block does not
// call this, so the commands that follow a write still need the old login until a restart or an XC
// end-write.
void UdpModule::takeLogin()
{
    if (!config_.takesWrittenLogin)
        return;
    activeUser_ = BytesToText(ByteView(base_).subspan(BaseUsername), BaseLoginLen);
    activePassword_ = BytesToText(ByteView(base_).subspan(BasePassword), BaseLoginLen);
}

// Sets the MAC that handle compares with each command. Once another one is taken, commands sent to
// the previous MAC are dropped.
void UdpModule::takeUserMac()
{
    std::array<std::uint8_t, 6> user{};
    std::copy_n(base_.begin() + BaseUserMAC, user.size(), user.begin());
    // All six bytes must be FF, or all six zero, to mean "no user MAC"; a mix of the two is taken
    // as a real address.
    const bool own = std::all_of(user.begin(), user.end(), [](std::uint8_t b) { return b == 0xFF; }) ||
                     std::all_of(user.begin(), user.end(), [](std::uint8_t b) { return b == 0; });
    activeMac_ = own ? config_.mac : user;
}

void UdpModule::takeAddress()
{
    // A module set to DHCP keeps the address it had: nothing here would lease it another.
    if ((base_[BaseAddrType] & BaseStaticBit) == 0)
        return;
    const std::string ip = BytesLEToIPText(ByteView(base_).subspan(BaseStaticIP, 4));
    if (ip == "0.0.0.0" || ip == "255.255.255.255")
        return;
    currentIp_ = config_.fault == UdpFault::WrongAddress ? config_.answerFromIp : ip;
    currentPrefixLength_ = prefixOfMask(base_);
}

// Moves the stored settings into use and starts the silent time. It does not touch the counters;
// answerCommand does that.
void UdpModule::restart(std::int64_t nowMs)
{
    takeUserMac();  // a new UserMAC, address and login are used from the restart on
    takeAddress();
    takeLogin();
    // The end is exclusive: a restart at 1000 with restartMs 1500 is silent up to 2499 and answers
    // again at 2500. With restartMs 0 there is no silence.
    silentUntilMs_ = nowMs + config_.restartMs;
}

// Fields not set here stay zero. The block holds the same address, MAC and login as the config, so
// restarting a module that was never written changes none of them.
Bytes UdpModule::defaultBase(const UdpModuleConfig& c)
{
    Bytes b(BaseBlockLen, 0);
    // Without this bit takeAddress would treat the module as set to DHCP and ignore its StaticIP.
    b[BaseAddrType] = BaseStaticBit;
    putWord(b, BaseWebPort, 80);
    putIp(b, BaseStaticIP, c.ip);
    std::string gateway = c.ip.substr(0, c.ip.rfind('.') + 1) + "1";
    putIp(b, BaseGatewayIP, gateway);
    putIp(b, BaseSubnetMask, "255.255.255.0");
    TextToBytes(c.name, std::span<std::uint8_t>(b).subspan(BaseModName, BaseModNameLen));
    TextToBytes(c.user, std::span<std::uint8_t>(b).subspan(BaseUsername, BaseLoginLen));
    TextToBytes(c.password, std::span<std::uint8_t>(b).subspan(BasePassword, BaseLoginLen));
    // A module reports its own MAC here; the PC matches a parameter reply to its device by it.
    std::copy(c.mac.begin(), c.mac.end(), b.begin() + BaseUserMAC);
    return b;
}

// Takes nothing from the config, so modules without a port block of their own all start with the
// same one.
Bytes UdpModule::defaultPort()
{
    Bytes b(PortBlockLen, 0);
    // Stored over four bytes, lowest first: 115200 is 0x0001C200, which gives 00 C2 01 00.
    const int baud = 115200;
    for (int i = 0; i < 4; ++i)
        b[PortBaudRate + i] = static_cast<std::uint8_t>((baud >> (8 * i)) & 0xFF);
    b[PortDataBits] = 8;
    b[PortParity] = 1;
    b[PortStopBits] = 1;
    b[PortFlowControl] = 1;
    putWord(b, PortLocalPort, 20108);
    putWord(b, PortRemotePort, 8234);
    TextToBytes("192.168.0.201", std::span<std::uint8_t>(b).subspan(PortRemoteAddr, PortRemoteAddrLen));
    b[PortWorkMode] = 1;
    putWord(b, PortPackLen, 1024);
    b[PortPackTime] = 10;
    b[PortTcpServer] = 0x41;
    return b;
}

bool UdpModule::forgesAcks() const
{
    return config_.fault == UdpFault::WrongCodeAck || config_.fault == UdpFault::WrongPortAck;
}

std::uint16_t UdpModule::answerPort() const
{
    return config_.kind == KindXC ? XCCmdPort : SearchPort;
}

// Builds the zero-filled datagram of a wrong-length fault. An empty result means the fault is of
// another kind and the caller goes on as usual. OddLength yields at least one byte, even for a
// configured length of zero or less.
std::optional<Bytes> UdpModule::faultReply() const
{
    switch (config_.fault) {
    case UdpFault::Foreign193:
        return Bytes(udp::ForeignLenShort, 0);
    case UdpFault::Foreign256:
        return Bytes(udp::ForeignLenLong, 0);
    case UdpFault::OddLength:
        return Bytes(static_cast<std::size_t>(std::max(config_.oddLength, 1)), 0);
    default:
        return std::nullopt;
    }
}

bool UdpModule::loginMatches(const udp::ParsedCommand& c) const
{
    // Compared as the PC puts them in the datagram: spaces dropped, cut to six bytes.
    auto field = [](const std::string& text) {
        // Spaces go before the cut, and the order matters: "admin 1234" becomes "admin1234" and
        // then "admin1"; cut first, it would end as "admin".
        return RemoveSpaces(text).substr(0, udp::LoginFieldLen);
    };
    return c.user == field(activeUser_) && c.password == field(activePassword_);
}

bool UdpModule::refuses(std::uint8_t code) const
{
    return (code == CmdWriteBase && config_.fault == UdpFault::RefuseBase) ||
           (code == CmdWritePort && config_.fault == UdpFault::RefusePort);
}

// Counts a command before its outcome is known, so counts_.restarts also includes refused
// restarts, while restarts_ grows only when one is carried out.
void UdpModule::count(std::uint8_t code)
{
    switch (code) {
    case CmdReadParam: ++counts_.reads; break;
    case CmdWriteBase: ++counts_.baseWrites; break;
    case CmdWritePort: ++counts_.portWrites; break;
    case CmdWriteCloud: ++counts_.cloudWrites; break;
    case CmdRestart: ++counts_.restarts; break;
    case CmdEndWrite: ++counts_.endWrites; break;
    case CmdFactoryReset: ++counts_.factoryResets; break;
    default: ++counts_.other; break;
    }
}

std::vector<UdpReply> UdpModule::answerSearch()
{
    if (config_.fault == UdpFault::Impostor)
        return {};  // it hides: only the module it pretends to be is listed
    ++searches_;
    if (auto odd = faultReply())
        return {{*odd, sourceIp()}};
    // What it is now: the name written last, the address taken at its last restart.
    const std::string name = BytesToText(ByteView(base_).subspan(BaseModName), BaseModNameLen);
    auto reply = udp::BuildSearchReply(currentIp_, activeMac_, config_.version, name);
    return reply ? std::vector<UdpReply>{{*reply, sourceIp()}} : std::vector<UdpReply>{};
}

std::vector<UdpReply> UdpModule::answerAsImpostor(const udp::ParsedCommand& command, std::size_t length,
                                                  std::uint16_t localPort, std::int64_t nowMs)
{
    // Other commands for the impersonated MAC are dropped without being counted or logged.
    if (command.code != CmdReadParam)
        return {};
    count(command.code);
    // Its own values under the other module's MAC, without waiting and without a login.
    Bytes reply = base_;
    // Only the copy gets the foreign MAC; base_ keeps its own.
    std::copy(config_.impersonate.begin(), config_.impersonate.end(), reply.begin() + BaseUserMAC);
    reply.insert(reply.end(), port_.begin(), port_.end());
    received_.push_back({length, command.code, localPort, nowMs, "impostor", currentIp_, -1});
    return {{reply, currentIp_}};
}

std::vector<UdpReply> UdpModule::handle(ByteView datagram, std::uint16_t localPort, std::int64_t nowMs)
{
    if (config_.fault == UdpFault::Silent)
        return {};
    const bool restarting = restartingAt(nowMs);
    if (udp::IsSearchRequest(datagram))
        return restarting ? std::vector<UdpReply>{} : answerSearch();
    const auto command = udp::ParseCommand(datagram);
    if (!command)
        return {};
    if (config_.fault == UdpFault::Impostor && command->mac == config_.impersonate &&
        command->mac != activeMac_)
        return restarting ? std::vector<UdpReply>{}
                          : answerAsImpostor(*command, datagram.size(), localPort, nowMs);
    if (command->mac != activeMac_)
        return {};  // not for this module
    count(command->code);
    UdpReceivedCommand log{datagram.size(), command->code, localPort, nowMs, {}, {}, -1};
    // Taken before a restart can move it: the module answers before it goes down.
    const std::string from = config_.fault == UdpFault::OtherAddress ? config_.answerFromIp : sourceIp();
    std::vector<Bytes> out;
    if (restarting) {
        log.outcome = "restarting";
    } else if (config_.fault == UdpFault::Mute) {
        log.outcome = "silent";
    } else if (auto odd = faultReply()) {
        log.outcome = "fault";
        out = {*odd};
    } else if (config_.fault == UdpFault::Checksum || !command->checksumOk()) {
        log.outcome = "checksum";
        out = {udp::BuildCheckErrAnswer(command->checksumComputed)};
    } else if (!loginMatches(*command)) {
        log.outcome = "login";
        out = {udp::BuildAnswer(command->code, udp::VerdictPswdErr)};
    } else if (forgesAcks() && command->code != CmdReadParam) {
        // Nothing is done; the acknowledgement names another command or leaves another port.
        log.outcome = "forged";
        const std::uint8_t other = command->code == CmdWriteBase ? CmdWritePort : CmdWriteBase;
        out = {udp::BuildAnswer(config_.fault == UdpFault::WrongCodeAck ? other : command->code, udp::VerdictAck)};
    } else {
        out = answerCommand(*command, log, nowMs);
    }
    std::vector<UdpReply> replies;
    for (Bytes& bytes : out) {
        const bool ack = bytes.size() == udp::AnswerLen && bytes[udp::AnswerVerdictOffset] == udp::VerdictAck;
        if (ack && config_.fault == UdpFault::LateDuplicateAck) {
            replies.push_back({bytes, from, 0});
            log.duplicateAfterMs = config_.duplicateMs;
            replies.push_back({std::move(bytes), from, config_.duplicateMs});
        } else {
            replies.push_back({std::move(bytes), from, 0, ack && config_.fault == UdpFault::WrongPortAck});
        }
    }
    if (!replies.empty())
        log.answeredFrom = from;
    received_.push_back(std::move(log));
    return replies;
}

// Carries out a command whose MAC, checksum and login have been accepted, and writes the outcome
// into the caller's log entry. Block length and refusal are settled before the switch, so no case
// changes state for a command that fails them.
std::vector<Bytes> UdpModule::answerCommand(const udp::ParsedCommand& c, UdpReceivedCommand& log,
                                            std::int64_t nowMs)
{
    auto answer = [&](std::uint8_t verdict, const char* outcome) {
        log.outcome = outcome;
        return std::vector<Bytes>{udp::BuildAnswer(c.code, verdict)};
    };
    // A base write of 66 bytes stops here, as does a read that carries a block.
    const std::size_t blockLen = expectedBlockLen(c.code);
    if (blockLen != 0 && c.block.size() != blockLen)
        return answer(udp::VerdictOtherErr, "other");
    if (blockLen == 0 && !c.block.empty())
        return answer(udp::VerdictOtherErr, "other");
    if (refuses(c.code))
        return answer(config_.refuseWith, "refused");  // and the block stays as it was

    switch (c.code) {
    case CmdReadParam: {
        log.outcome = "read";
        // Sends the block as last written. Between a write and the restart its address and UserMAC
        // can therefore differ from those in use.
        Bytes reply = base_;
        reply.insert(reply.end(), port_.begin(), port_.end());
        std::vector<Bytes> out{reply};
        if (cloud_)
            out.push_back(*cloud_);
        return out;
    }
    case CmdWriteBase:
        // Kept, but its address and UserMAC are used only from the next restart.
        base_ = c.block;
        return answer(udp::VerdictAck, "ACK");
    case CmdWritePort:
        port_ = c.block;
        return answer(udp::VerdictAck, "ACK");
    case CmdWriteCloud:
        // A module that started without a cloud block has one from here on, so later reads get a
        // second datagram.
        cloud_ = c.block;
        return answer(udp::VerdictAck, "ACK");
    case CmdRestart: {
        ++restarts_;
        auto out = answer(udp::VerdictAck, "ACK");
        restart(nowMs);
        return out;
    }
    case CmdEndWrite: {
        // On an XB module this count and the ACK are all that happens.
        ++endWrites_;
        auto out = answer(udp::VerdictAck, "ACK");
        // An XC module commits its write sequence with it: the address written is taken as at a
        // restart, with the restart time; its UserMAC still waits for a restart proper.
        if (config_.kind == KindXC) {
            takeAddress();
            takeLogin();
            silentUntilMs_ = nowMs + config_.restartMs;
        }
        return out;
    }
    case CmdFactoryReset: {
        // Back to the blocks and the address it was started with; the reset restarts it.
        ++factoryResets_;
        base_ = config_.base;
        port_ = config_.port;
        cloud_ = config_.cloud;
        auto out = answer(udp::VerdictAck, "ACK");
        restart(nowMs);
        currentIp_ = config_.ip;
        activeUser_ = config_.user;
        activePassword_ = config_.password;
        // Needed for a restored block set to DHCP: takeAddress leaves early there and would keep
        // the prefix length from before the reset.
        currentPrefixLength_ = prefixOfMask(base_);
        return out;
    }
    default:
        return answer(udp::VerdictOtherErr, "other");
    }
}

}  // namespace p7sim
