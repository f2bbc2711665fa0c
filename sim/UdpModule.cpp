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

void putWord(Bytes& b, std::size_t offset, int value)
{
    (void)PutWordLE(b, value, offset);
}

void putIp(Bytes& b, std::size_t offset, const std::string& text)
{
    (void)IPTextToBytesLE(text, std::span<std::uint8_t, 4>(b.data() + offset, 4));
}

std::size_t expectedBlockLen(std::uint8_t code)
{
    switch (code) {
    case CmdWriteBase:
        return BaseBlockLen;
    case CmdWritePort:
        return PortBlockLen;
    case CmdWriteCloud:
        return CloudReplyLen;
    default:
        return 0;
    }
}

}  // namespace

UdpModule::UdpModule(UdpModuleConfig config) : config_(std::move(config))
{
    if (config_.base.size() != static_cast<std::size_t>(BaseBlockLen))
        config_.base = defaultBase(config_);
    if (config_.port.size() != static_cast<std::size_t>(PortBlockLen))
        config_.port = defaultPort();
    base_ = config_.base;
    port_ = config_.port;
    cloud_ = config_.cloud;
    takeUserMac();
}

void UdpModule::takeUserMac()
{
    std::array<std::uint8_t, 6> user{};
    std::copy_n(base_.begin() + BaseUserMAC, user.size(), user.begin());
    const bool own = std::all_of(user.begin(), user.end(), [](std::uint8_t b) { return b == 0xFF; }) ||
                     std::all_of(user.begin(), user.end(), [](std::uint8_t b) { return b == 0; });
    activeMac_ = own ? config_.mac : user;
}

Bytes UdpModule::defaultBase(const UdpModuleConfig& c)
{
    Bytes b(BaseBlockLen, 0);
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

Bytes UdpModule::defaultPort()
{
    Bytes b(PortBlockLen, 0);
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

std::uint16_t UdpModule::answerPort() const
{
    return config_.kind == KindXC ? XCCmdPort : SearchPort;
}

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
        return RemoveSpaces(text).substr(0, udp::LoginFieldLen);
    };
    return c.user == field(config_.user) && c.password == field(config_.password);
}

std::vector<Bytes> UdpModule::handle(ByteView datagram, std::uint16_t localPort, std::int64_t nowMs)
{
    if (config_.fault == UdpFault::Silent)
        return {};
    if (udp::IsSearchRequest(datagram)) {
        ++searches_;
        if (auto odd = faultReply())
            return {*odd};
        auto reply = udp::BuildSearchReply(config_.ip, activeMac_, config_.version, config_.name);
        return reply ? std::vector<Bytes>{*reply} : std::vector<Bytes>{};
    }
    const auto command = udp::ParseCommand(datagram);
    if (!command || command->mac != activeMac_)
        return {};  // not for this module
    UdpReceivedCommand log{datagram.size(), command->code, localPort, nowMs, {}};
    std::vector<Bytes> out;
    if (config_.fault == UdpFault::Mute) {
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
    } else {
        out = answerCommand(*command, log);
    }
    received_.push_back(std::move(log));
    return out;
}

std::vector<Bytes> UdpModule::answerCommand(const udp::ParsedCommand& c, UdpReceivedCommand& log)
{
    auto answer = [&](std::uint8_t verdict, const char* outcome) {
        log.outcome = outcome;
        return std::vector<Bytes>{udp::BuildAnswer(c.code, verdict)};
    };
    const std::size_t blockLen = expectedBlockLen(c.code);
    if (blockLen != 0 && c.block.size() != blockLen)
        return answer(udp::VerdictOtherErr, "other");
    if (blockLen == 0 && !c.block.empty())
        return answer(udp::VerdictOtherErr, "other");

    switch (c.code) {
    case CmdReadParam: {
        log.outcome = "read";
        Bytes reply = base_;
        reply.insert(reply.end(), port_.begin(), port_.end());
        std::vector<Bytes> out{reply};
        if (cloud_)
            out.push_back(*cloud_);
        return out;
    }
    case CmdWriteBase:
        base_ = c.block;
        return answer(udp::VerdictAck, "ACK");
    case CmdWritePort:
        port_ = c.block;
        return answer(udp::VerdictAck, "ACK");
    case CmdWriteCloud:
        cloud_ = c.block;
        return answer(udp::VerdictAck, "ACK");
    case CmdRestart: {
        ++restarts_;
        auto out = answer(udp::VerdictAck, "ACK");
        takeUserMac();  // a new UserMAC is used from the restart on
        return out;
    }
    case CmdEndWrite:
        ++endWrites_;
        return answer(udp::VerdictAck, "ACK");
    case CmdFactoryReset:
        // Back to the blocks it was started with.
        ++factoryResets_;
        base_ = config_.base;
        port_ = config_.port;
        cloud_ = config_.cloud;
        takeUserMac();
        return answer(udp::VerdictAck, "ACK");
    default:
        return answer(udp::VerdictOtherErr, "other");
    }
}

}  // namespace p7sim
