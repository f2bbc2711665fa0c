// SPDX-License-Identifier: GPL-3.0-or-later
// One module's firmware upgrade: wakes the module named by its MAC, answers its BOOTP request
// with its address and the boot file, and serves the image by TFTP in 512-byte blocks with
// resends, then reports one verdict. Alone it binds the endpoints itself; several engines of a
// queue run at once on shared endpoints (UpgradeEndpoints.h), each with its own module. The upgrade window and "p7ctl upgrade" both drive this
// class; it reports status as language-table keys so each front end shows its own language.
#pragma once

#include "NetScope.h"
#include "UpgradeEndpoints.h"
#include "UpgradeImage.h"
#include "UpgradeNotes.h"
#include "UpgradePackets.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <optional>
#include <vector>

class QUdpSocket;

namespace p7 {

struct UpgradeTarget {
    QString targetIP;   // the module's address (spaces are ignored)
    QString targetMAC;  // 12 hex digits, spaces ignored
    QString imageFile;  // 4-byte hardware tag, then the firmware
};

// The waits of an attempt; tests shorten them.
struct UpgradeTimings {
    int searchTimeoutMs;
    int resendIntervalMs;
    int resendsPerAttempt;
    static UpgradeTimings defaults();
};

// Where an upgrade runs: its ports, the PC addresses a target's segment is looked up among, and
// the address the wake and the BOOTP reply are broadcast to. The defaults are the real network;
// a demo hands in its loopback scope and unprivileged ports.
struct UpgradeNetwork {
    upgrade::UpgradePortMap ports;
    NetScope scope;
    // How many modules its boot loaders can take at once (0: each module its own, as real modules
    // are). The demo plays every module's boot loader with one, which takes one transfer at a time.
    int transfersAtOnce = 0;

    bool operator==(const UpgradeNetwork&) const = default;

    // The most modules a wave of parallel may upgrade at once here.
    int waveSize(int parallel) const
    {
        const int asked = parallel < 1 ? 1 : parallel;
        return transfersAtOnce > 0 && transfersAtOnce < asked ? transfersAtOnce : asked;
    }
};

// Cancelled: the user gave up before the first data block went out; the module got nothing.
// ServedOther: the whole image went out, but a BOOTP request from another hardware address than
// the target's was answered, so another module may have taken it (the reason names it).
// Abandoned: the user gave up mid-transfer; the module holds part of the image.
enum class UpgradeVerdict { Succeeded, Failed, Mismatch, TimedOut, Cancelled, ServedOther, Abandoned };

// Why start() did not begin an attempt.
enum class UpgradeStart { Started, NoClient, NoFileName, NoSameNetwork };

// Status keys of the language table.
namespace upgradekey {
inline constexpr const char* NoClient = "lang_Hint_UpNoClient";
inline constexpr const char* NoFileName = "lang_Hint_UpNoFileName";
inline constexpr const char* NoSameNetwork = "lang_Hint_UpNoSamNetwork";
inline constexpr const char* Searching = "lang_Hint_UpSearching";
inline constexpr const char* Ready = "lang_Hint_UpReady";
inline constexpr const char* Progress = "lang_Hint_UpProgress";
inline constexpr const char* Success = "lang_Hint_UpSuccess";
inline constexpr const char* Failed = "lang_Hint_Upfailed";
inline constexpr const char* TimeOut = "lang_Hint_UpTimeOut";
inline constexpr const char* BinNotMatch = "lang_Hint_BinNotMatch";
}  // namespace upgradekey

class UpgradeEngine : public QObject {
    Q_OBJECT
public:
    explicit UpgradeEngine(QObject* parent = nullptr);
    UpgradeEngine(UpgradeTimings timings, QObject* parent = nullptr);
    ~UpgradeEngine() override;

    // The PC address on the target's segment that the endpoints bind to. The front end sets it
    // from the binding the module was found on; an attempt replaces it when the target is on
    // another segment, and it keeps that address for later attempts.
    QString localIP() const { return m_localIP; }
    void setLocalIP(const QString& address) { m_localIP = address; }

    // Taken by the next attempt.
    const UpgradeNetwork& network() const { return m_network; }
    void setNetwork(const UpgradeNetwork& network) { m_network = network; }

    // The hardware addresses of the other modules of a queue: their BOOTP requests are never
    // answered in this module's attempt (each gets its own), only told. Taken by the next start.
    void setQueuePeers(const QStringList& macTexts);
    // Endpoints shared with the other attempts that run at the same time (from the pool, by the
    // PC address the attempt binds to); none: the attempt binds its own. Taken by the next start.
    void setSharedEndpoints(UpgradeEndpointPool* pool) { m_pool = pool; }

    // The address of the module of the last attempt, as its answers come from it.
    QString targetIP() const { return m_targetIP; }
    // Whether mac (6 bytes) is the target's hardware address.
    bool targets(ByteView mac) const;

    // Begins an attempt. Anything but Started means nothing else happened: the reason was
    // reported through statusChanged (NoClient, NoFileName) or messageRequested (NoSameNetwork).
    // Started with a failure while starting (a port, the file, the MAC) has already reported
    // the Failed verdict when this returns; running() then is false. The image file is read
    // whole here, before the wake; what is served is that copy.
    UpgradeStart start(const UpgradeTarget& target);
    // The same with an image read before (a queue reads it once, p7ctl checks its digest first);
    // a load that failed fails the attempt before the wake, as a file read here would.
    UpgradeStart start(const UpgradeTarget& target, const ImageLoad& image);
    // Ends everything: endpoints closed, timer stopped, progress 0. No verdict is reported.
    void exit();
    // Gives up the attempt while no data block has gone out: endpoints closed, nothing more
    // reaches the module, the Cancelled verdict. Once blocks flow the module is writing its
    // flash and the attempt runs to its verdict: false, and nothing happens.
    bool cancel();
    // Gives up the attempt whatever its state: Cancelled before the first block, else the
    // Abandoned verdict with the module holding part of the image. False when none runs.
    bool abandon();

    bool running() const { return m_running; }
    bool cancellable() const { return m_cancellable; }
    // Why the last verdict came, when the engine knows more than the verdict says: the module's
    // error, the tag of a request it did not answer, an image that is no regular file.
    std::optional<UpgradeNote> verdictReason() const { return m_reason; }
    int retryCount() const { return m_retryCount; }
    int currentBlock() const { return m_curBlock; }
    // The image of the last attempt, as it was served: its size, tag and digest stay after the
    // verdict, its bytes only while it is served.
    const std::optional<UpgradeImage>& image() const { return m_image; }
    // The highest block number sent in the last attempt, and how many the image has.
    int blocksSent() const { return m_blocksSent; }
    int blockCount() const { return m_image ? m_image->blockCount() : 0; }

signals:
    // The status line: a language key, then a suffix to append as it is ("50%" after the
    // progress key, else empty).
    void statusChanged(const QString& key, const QString& suffix);
    // A second, untranslated line with the cause of a failure and what to do about it; empty
    // at the start of an attempt.
    void detailChanged(const QString& text);
    // A key to show in a message box (a target on no local segment).
    void messageRequested(const QString& key);
    void progressChanged(int percent);
    // True from the start of an attempt until its verdict: the front end disables its buttons.
    void runningChanged(bool running);
    // True from the start of an attempt until the first data block goes out.
    void cancellableChanged(bool cancellable);
    // Something the user should read, when it happens (once per module and tag in an attempt).
    void noted(const p7::UpgradeNote& note);
    void blockSent(int blockNumber, int dataLength, bool resend);
    // The image of an attempt, read and checked, before the wake.
    void imageLoaded(const p7::UpgradeImage& image);
    // The end of an attempt. Succeeded, ServedOther and Mismatch keep the endpoints open until
    // the next attempt or exit(), so a further final acknowledgement or mismatching request
    // reports the same verdict again.
    void finished(p7::UpgradeVerdict verdict);

private:
    friend class UpgradeEndpoints;  // hands each datagram to the attempt it belongs to
    using Endpoint = UpgradeEndpoints::Endpoint;
    static constexpr Endpoint WakeEndpoint = UpgradeEndpoints::Wake;
    static constexpr Endpoint BootpEndpoint = UpgradeEndpoints::Bootp;
    static constexpr Endpoint TransferEndpoint = UpgradeEndpoints::Transfer;
    using Mac = std::array<std::uint8_t, upgrade::WakeMacLen>;

    // start, in order: the checks of the target, the image, the endpoints, the wake.
    std::optional<UpgradeStart> checkTarget(const UpgradeTarget& target);
    void beginAttempt();
    bool takeImage(const ImageLoad& image);
    bool prepareWake(std::optional<Bytes>& wake);
    void stopServing();

    // UpgradeWake.cpp: the wake, the endpoints and what arrives on them.
    void sendWake(const Bytes& wake);
    bool openEndpoints();
    void closeEndpoints();
    void handleDatagram(Endpoint endpoint, const QByteArray& data, const QHostAddress& sender, quint16 senderPort);
    QUdpSocket& socket(Endpoint endpoint) const { return *m_endpoints->socket(endpoint); }
    QHostAddress broadcastAddress() const;
    // UpgradeBootp.cpp
    void handleBootpRequest(const QByteArray& datagram);
    void answerBootpRequest(ByteView request, const Mac& mac);
    bool isQueuePeer(const Mac& mac) const;
    // UpgradeTftp.cpp
    void handleReadRequest(const QByteArray& datagram);
    void handleAck(const QByteArray& datagram);
    void handleModuleError(const upgrade::TftpError& error);
    void sendUpgradeData(int blockNumber, bool resend);
    void onTimer();
    // UpgradeVerdict.cpp
    void note(const UpgradeNote& note);
    void setCancellable(bool cancellable);
    void setStatus(const char* key, const QString& suffix = {});
    void succeed();
    void endAttempt(UpgradeVerdict verdict, const char* key, bool closeServer);
    void fail(const QString& detail, const std::optional<UpgradeNote>& reason = std::nullopt);

    UpgradeTimings m_timings;
    UpgradeNetwork m_network;
    QString m_localIP;
    QHostAddress m_localAddress;
    QHostAddress m_targetAddress;
    QString m_targetIP;
    QString m_targetMAC;
    Mac m_targetMacBytes{};
    std::vector<Mac> m_queuePeers;
    std::optional<UpgradeImage> m_image;
    bool m_serving = false;  // the image is served: from the start until the verdict
    std::optional<QString> m_servedOther;  // a hardware address other than the target's answered
    int m_blocksSent = 0;
    bool m_lastBlockSent = false;
    int m_curBlock = 0;
    int m_retryCount = -1;
    bool m_running = false;
    bool m_cancellable = false;
    std::optional<UpgradeNote> m_reason;
    QList<UpgradeNote> m_notes;  // of this attempt, each told once
    QTimer m_timer;
    UpgradeEndpoints m_ownEndpoints;
    UpgradeEndpointPool* m_pool = nullptr;
    UpgradeEndpoints* m_endpoints = nullptr;  // while the attempt is served
};

}  // namespace p7
