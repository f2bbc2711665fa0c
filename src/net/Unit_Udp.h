// SPDX-License-Identifier: GPL-3.0-or-later
// TUdpSvr: the program's one network endpoint towards the modules. One binding per local IPv4
// address; broadcasts the search and the commands; classifies every received datagram by its
// length and raises the results as Qt signals on the main thread (an unconnected signal is an
// unbound event). Keeps the last parameter and cloud replies in ParamBuf; a front end keeps the
// reply that filled its page itself (the window's PageSource) and builds its write blocks on that,
// so a reply of another module in between cannot leak into a write.
//
// Handlers may call any operation (a new search included), but must not delete the TUdpSvr
// while one of its signals is being raised: use deleteLater() there.
#pragma once

#include "NetScope.h"
#include "Unit_Public.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QHostAddress;
class QNetworkDatagram;
class QTimer;

namespace p7 {

class UdpBinding;

// The last replies of one TUdpSvr. ParamData holds the last 130-byte parameter reply (base
// block at 0, port block at 67), CloudData the last 50-byte cloud reply, each with the address
// it came from. Never cleared. The front ends copy a reply when it fills their page and build
// their writes on that copy, not on this buffer.
struct TParamBuf {
    std::array<std::uint8_t, 256> ParamData{};
    std::int32_t ParamLen = 0;
    std::array<std::uint8_t, 52> CloudData{};
    QString ParamPeer;  // sender of ParamData; empty until a reply came
    QString CloudPeer;  // sender of CloudData

    Bytes paramReply() const { return Bytes(ParamData.begin(), ParamData.begin() + ParamReplyLen); }
    Bytes cloudReply() const { return Bytes(CloudData.begin(), CloudData.begin() + CloudReplyLen); }
};

// Pause between the datagrams of a write sequence.
inline constexpr int WriteStepMs = 500;

class TUdpSvr : public QObject {
    Q_OBJECT
public:
    explicit TUdpSvr(QObject* parent = nullptr);
    // Bindings on the scope's local addresses, broadcasts to its broadcast address.
    explicit TUdpSvr(NetScope scope, QObject* parent = nullptr);
    ~TUdpSvr() override;

    const NetScope& scope() const { return scope_; }
    // Deactivates, then works in the new scope from the next search on.
    void setScope(NetScope scope);

    // Rebuilds the bindings if the scope's address list changed, then broadcasts the search
    // request to SearchPort from every binding and raises MsgSearchSent.
    void Search();
    void RefreshBindings();
    // Closes every binding and drops a write sequence in progress; the next Search binds again.
    void Deactivate();

    // One command or framed write, broadcast from binding ipIndex to the module with that MAC.
    // A datagram that cannot be built or sent is abandoned silently.
    void SendCommand1901(int ipIndex, const QString& mac, std::uint8_t code,
                         const std::string& user, const std::string& password);
    void SendCommand1500(int ipIndex, const QString& mac, std::uint8_t code,
                         const std::string& user, const std::string& password);
    void SendWrite1901(int ipIndex, const QString& mac, std::uint8_t code, const std::string& user,
                       const std::string& password, std::span<const std::uint8_t> block);
    void SendWrite1500(int ipIndex, const QString& mac, std::uint8_t code, const std::string& user,
                       const std::string& password, std::span<const std::uint8_t> block);

    // Write sequences, one datagram per WriteStepMs, with LoginUser/LoginPassword as they are at
    // the start. The blocks are copied into ParamBuf and fixed at the start, so replies that
    // arrive meanwhile are handled at once but cannot change what is still to be sent.
    // XB: base, port, cloud (when given), restart, to SearchPort.
    // XC: base, port, end-write, to XCCmdPort.
    // False (nothing sent) while another sequence runs or when a block has the wrong length.
    [[nodiscard]] bool WriteSequenceXB(int ipIndex, const QString& mac, const Bytes& base,
                                       const Bytes& port, const std::optional<Bytes>& cloud);
    [[nodiscard]] bool WriteSequenceXC(int ipIndex, const QString& mac, const Bytes& base,
                                       const Bytes& port);
    bool writeSequenceRunning() const;

    // The 36 bytes of every accepted search reply since the last search, in arrival order, so
    // that entry i belongs to the i-th device found.
    const std::vector<Bytes>& SearchReplies() const { return searchReplies_; }

    // The last parameter and cloud replies this service received (or the blocks of the last
    // write sequence it started).
    const TParamBuf& ParamBuf() const { return paramBuf_; }

    int bindingCount() const;
    QString bindingAddress(int index) const;
    std::uint16_t bindingPort(int index) const;
    // What the binding's socket is bound to (null while it is closed).
    QHostAddress bindingBoundAddress(int index) const;

signals:
    void OnRawSent(const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                   quint16 peerPort, quint16 localPort);
    void OnRawReceived(const p7::Bytes& bytes, const QString& peerIP, const QString& localIP,
                       quint16 peerPort, quint16 localPort);
    // name is the raw module name (GBK bytes); version is decimal text.
    void OnDeviceFound(const QString& ip, const std::string& name, const QString& mac,
                       const QString& version, int devKind, int ipIndex);
    void OnParams(const p7::TBaseParam& base, const p7::TarrComParam& ports, bool fromSerial,
                  int devKind);
    void OnCloudParams(const p7::TarrCloudParam& cloud, int devKind);
    void OnMessage(int code, const QString& text);
    // After the last datagram of a write sequence has been sent (or abandoned).
    void writeSequenceFinished();

private:
    struct WriteStep {
        std::uint8_t code;
        std::optional<Bytes> block;
    };

    void UDPRead(const QNetworkDatagram& datagram, UdpBinding* binding);
    void StoreReply(std::span<const std::uint8_t> datagram, const QString& peer);
    void DoMessage(int code, const QString& text);
    void DoRawSent(std::span<const std::uint8_t> datagram, const QString& peerIP,
                   const QString& localIP, std::uint16_t peerPort, std::uint16_t localPort);
    bool ConnResetOff();
    void closeBindings();
    // Builds nothing; sends a finished datagram from binding ipIndex and raises OnRawSent.
    bool sendFrom(int ipIndex, const Bytes& datagram, std::uint16_t port);
    void sendBuilt(int ipIndex, const std::optional<Bytes>& datagram, std::uint16_t port);

    bool startSequence(int ipIndex, const QString& mac, std::uint16_t port,
                       std::vector<WriteStep> steps);
    void runSequenceStep();

    NetScope scope_;
    QString broadcast_;  // the scope's broadcast address, as sends take it
    std::vector<UdpBinding*> bindings_;
    std::vector<Bytes> searchReplies_;
    TParamBuf paramBuf_;

    QTimer* stepTimer_;
    std::vector<WriteStep> steps_;
    std::size_t nextStep_ = 0;
    int seqIpIndex_ = 0;
    QString seqMac_;
    std::uint16_t seqPort_ = 0;
    std::string seqUser_;
    std::string seqPassword_;
};

}  // namespace p7
