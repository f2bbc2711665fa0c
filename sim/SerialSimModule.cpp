// SPDX-License-Identifier: GPL-3.0-or-later
#include "SerialSimModule.h"

#include "GbkCodec.h"
#include "ParamBlocks.h"
#include "SerialFrames.h"
#include "Unit_ProFun.h"

#include <QJsonArray>
#include <QString>

#include <algorithm>

namespace p7sim {

using namespace p7;

namespace {

QString hex(ByteView bytes)
{
    return QString::fromStdString(BytesToHexText(bytes)).trimmed();
}

QJsonObject xaJson(const XaPageValues& page)
{
    QJsonArray checks;
    for (bool ticked : page.Checks)
        checks.append(ticked);
    return {{"DeIP", QString::fromStdString(page.DeIP)},
            {"DePort", QString::fromStdString(page.DePort)},
            {"ModuleIP", QString::fromStdString(page.ModuleIP)},
            {"ModulePort", QString::fromStdString(page.ModulePort)},
            {"Gateway", QString::fromStdString(page.Gateway)},
            {"ModuleWork", page.ModuleWork},
            {"BaudRate", QString::fromStdString(page.BaudRate)},
            {"Parity", page.Parity},
            {"DataBits", page.DataBits},
            {"StopBits", page.StopBits},
            {"ID", QString::fromStdString(page.ID)},
            {"Options", XAFlagsFromChecks(page.Checks)},
            {"Mask", QString::fromStdString(page.Mask)}};
}

// Protocol text fields are GBK bytes; JSON wants UTF-8.
QString text(const std::string& gbk)
{
    return QString::fromStdString(GbkToUtf8Lossy(gbk));
}

// Name, user name and password go through text() because they may hold GBK; the addresses are read
// as UTF-8 directly.
QJsonObject baseJson(const TBaseParam& b)
{
    return {{"AddrType", b.AddrType},         {"UpnpPort", b.UpnpPort},
            {"WebPort", b.WebPort},           {"StaticIP", QString::fromStdString(b.StaticIP)},
            {"GatewayIP", QString::fromStdString(b.GatewayIP)},
            {"SubnetMask", QString::fromStdString(b.SubnetMask)},
            {"ModName", text(b.ModName)},     {"Username", text(b.Username)},
            {"Password", text(b.Password)},   {"DevId", b.DevId},
            {"Options", b.Options},           {"UserMAC", QString::fromStdString(b.UserMAC)}};
}

QJsonObject portJson(const TPortParam& p)
{
    return {{"BaudRate", p.BaudRate},       {"DataBits", p.DataBits},
            {"Parity", p.Parity},           {"StopBits", p.StopBits},
            {"FlowControl", p.FlowControl}, {"LocalPort", p.LocalPort},
            {"RemotePort", p.RemotePort},   {"RemoteAddr", text(p.RemoteAddr)},
            {"ModbusTCP", p.ModbusTCP},     {"BaudSync", p.BaudSync},
            {"WorkMode", p.WorkMode},       {"PackLen", p.PackLen},
            {"PackTime", p.PackTime},       {"TcpSvrCount", p.TcpSvrCount},
            {"TcpStyle", p.TcpStyle},       {"CloudEnable", p.CloudEnable}};
}

}  // namespace

// For XA and XC valid_ stays true, as body arrives already encoded. For XB both blocks must build;
// if the base block fails, the port block is not tried.
SerialSimModule::SerialSimModule(DevKind kind, const XaBody& body, const XbPageValues& xbPage)
    : kind_(kind), body_(body)
{
    if (kind_ == KindXB)
        valid_ = BuildBaseBlock(xbPage, base_).ok() && BuildPortBlock(xbPage, port_).ok();
}

// Input is kept in input_ between calls, so a frame may arrive in any number of pieces and one
// call may complete several frames. Each round drops what precedes the next lead byte, then takes
// one frame out or stops to wait for more.
std::vector<Bytes> SerialSimModule::feed(ByteView bytes)
{
    input_.insert(input_.end(), bytes.begin(), bytes.end());
    std::vector<Bytes> answers;
    for (;;) {
        // Without a lead byte find() returns the end, so everything is counted as skipped and
        // input_ becomes empty.
        auto lead = std::find(input_.begin(), input_.end(), SerLead);
        skippedBytes_ += static_cast<std::size_t>(lead - input_.begin());
        input_.erase(input_.begin(), lead);
        if (input_.size() < SerHeaderLen)
            break;
        // The type byte alone fixes the length, which is why the whole header has to be there
        // first.
        const std::size_t length = SerialFrameLength(input_[1]);
        if (length == 0) {  // not a frame type: this lead byte was noise
            ++skippedBytes_;
            // Only the lead byte goes, since the byte after it may itself be the lead of a real
            // frame.
            input_.erase(input_.begin());
            continue;
        }
        // If the rest never comes, the line's timer calls dropPartial(); otherwise the next
        // frame's first bytes would be taken as the end of this one.
        if (input_.size() < length)
            break;
        // Copied out because handleFrame() takes a view, and the erase below would move the bytes
        // under it.
        const Bytes frame(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(length));
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(length));
        for (Bytes& answer : handleFrame(frame))
            answers.push_back(std::move(answer));
    }
    return answers;
}

void SerialSimModule::dropPartial()
{
    // The dropped bytes count as skipped, so state() still accounts for them.
    skippedBytes_ += input_.size();
    input_.clear();
}

// feed() passes only complete frames, so the type byte is there to read. The length separates read
// requests from writes. An empty result means the PC gets no answer, and one of the counters tells
// why.
std::vector<Bytes> SerialSimModule::handleFrame(ByteView frame)
{
    const std::uint8_t type = frame[1];
    const bool xb = kind_ == KindXB;
    if (frame.size() == SerReadRequestLen) {
        if (type != SerialReadCode(kind_)) {
            ++foreignRequests_;
            return {};
        }
        ++reads_;
        return {xb ? xbReply() : xaReply()};
    }
    // XC takes the same write frame as XA; XB takes its base and port blocks in separate frames,
    // each acknowledged by itself.
    const bool mine = xb ? (type == SerWriteBaseXB || type == SerWritePortXB) : type == SerWriteXA;
    if (!mine || !CheckWriteFrame(frame)) {
        ++badFrames_;  // a module answers neither a foreign frame nor a damaged one
        return {};
    }
    // Cuts off the header and the checksum in the last byte. The copies below have no bound of
    // their own: they rely on SerialFrameLength() giving each write type the header, exactly its
    // block and one byte more.
    const ByteView body = frame.subspan(SerHeaderLen, frame.size() - SerHeaderLen - 1);
    if (type == SerWriteXA)
        std::copy(body.begin(), body.end(), body_.begin());
    else if (type == SerWriteBaseXB)
        std::copy(body.begin(), body.end(), base_.begin());
    else
        std::copy(body.begin(), body.end(), port_.begin());
    // The block is stored as received, without looking at its values, and the next read request
    // returns it.
    ++writes_;
    return {Bytes{SerAck}};
}

// Answers for XA and XC alike, so an XC reply carries SerReadXA as its type too.
Bytes SerialSimModule::xaReply() const
{
    Bytes reply(XaReplyLen, 0);  // byte 30 stays 0: the PC does not read it
    reply[0] = SerLead;
    reply[1] = SerReadXA;
    std::copy(body_.begin(), body_.end(), reply.begin() + SerHeaderLen);
    // Must follow the copy of the body: the sum runs from the first byte after the header up to,
    // but not including, the checksum's own place.
    reply[XaReplyChecksum] =
        CheckSum(ByteView(reply).subspan(SerHeaderLen, XaReplyChecksum - SerHeaderLen));
    return reply;
}

// The blocks go to fixed offsets; bytes that neither the header nor a block covers stay 0.
Bytes SerialSimModule::xbReply() const
{
    Bytes reply(XbReplyLen, 0);
    reply[0] = SerLead;
    reply[1] = SerReadXB;
    std::copy(base_.begin(), base_.end(), reply.begin() + XbReplyBase);
    std::copy(port_.begin(), port_.end(), reply.begin() + XbReplyPort);
    return reply;
}

QJsonObject SerialSimModule::state() const
{
    // The casts are needed because QJsonValue has no constructor for size_t and the conversion
    // would be ambiguous.
    QJsonObject state{{"model", kind_ == KindXB ? "XB" : kind_ == KindXC ? "XC" : "XA"},
                      {"reads", reads_},
                      {"writes", writes_},
                      {"badFrames", badFrames_},
                      {"foreignRequests", foreignRequests_},
                      {"skippedBytes", static_cast<qint64>(skippedBytes_)},
                      {"ignoredBytes", static_cast<qint64>(ignoredBytes_)}};
    if (kind_ == KindXB) {
        state["base"] = hex(base_);
        state["port"] = hex(port_);
        // A write with a right checksum can still hold values that do not decode. Then baseParam
        // is left out, while the hex text above still shows the raw block; portParam and page
        // below work the same way.
        if (auto base = DecodeBaseParam(base_))
            state["baseParam"] = baseJson(*base);
        if (auto port = DecodePortParam(port_))
            state["portParam"] = portJson(*port);
    } else {
        state["body"] = hex(body_);
        if (auto page = DecodeXaBody(body_))
            state["page"] = xaJson(*page);
    }
    return state;
}

}  // namespace p7sim
