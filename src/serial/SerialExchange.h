// SPDX-License-Identifier: GPL-3.0-or-later
// The serial configuration exchange: the read and the two write commands, each a sequence on
// the event loop (open, send, 2 s in which replies are handled as they arrive, close), and the
// handling of every received chunk. It takes page values and gives records, XA page values,
// acknowledgements and log lines through signals, so the main window and p7ctl share it.
#pragma once

#include "SerialLog.h"
#include "Unit_Comm.h"

#include "PageValues.h"
#include "Unit_Public.h"
#include "XaBody.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

#include <optional>

namespace p7 {

inline constexpr int ComReplyWaitMs = 2000;
inline constexpr int ComXbFramePauseMs = 500;

// How the last command went, so that a front end can tell a command that got what it asked for
// from one that only ran to its end: a reply in pieces, a doubled acknowledgement or a frame the
// port refused must not look like success.
struct SerialOutcome {
    bool writeCommand = false;   // a write (else a read)
    bool converted = true;       // false: the page did not convert; no port opened, nothing sent
    bool portOpened = false;
    int framesToSend = 0;
    int framesSent = 0;          // frames the port accepted
    int acks = 0;                // one-byte acknowledgements
    int replies = 0;             // XA/XC replies that passed their checks, XB replies that decoded
    int badReplies = 0;          // XA/XC replies with a wrong header or checksum, XB ones that did not
    QList<QByteArray> otherChunks;  // everything else the module sent
    Bytes xbReplyBlocks;         // base and port blocks of the last XB reply that decoded
    Bytes xbWrittenBlocks;       // an XB write: the base and port blocks it sends
    // A read got its reply, a write an acknowledgement for every frame, and nothing else came.
    bool complete() const;
};

class SerialExchange : public QObject {
    Q_OBJECT
public:
    explicit SerialExchange(QObject* parent = nullptr);

    ComPort& port() { return port_; }
    bool busy() const { return running_; }

    // The commands. Each returns at once; finished() follows when the port is closed again.
    // While one runs another is refused (false, and a red line), as the port is in use. A write
    // whose values do not convert is refused the same way ("Error" with the field): it opens no
    // port, sends nothing and no finished() follows; outcome().converted tells it apart.
    bool read(DevKind model);                 // clears both logs first
    bool writeXaXc(XaPageValues& page);       // an empty ID is set to "0" on the page
    // The XB page built on the base and port blocks of the module's serial reply (130 bytes, as
    // xbParams hands them), so every byte no field names goes back as the module sent it.
    bool writeXb(const XbPageValues& page, const Bytes& replyBlocks);
    // XB blocks built by the caller (on top of the module's own reply), sent as the two frames.
    bool writeXbBlocks(const Bytes& base, const Bytes& port);

    // How long a command waits for the module after its last frame (ComReplyWaitMs by default).
    void setReplyWait(int ms) { replyWaitMs_ = ms; }
    // When set, a command ends as soon as what it waits for has come (the reply, or an
    // acknowledgement for every frame) instead of always waiting the whole time.
    void setFinishWhenComplete(bool on) { finishWhenComplete_ = on; }
    // The last command, also while it runs; reset when the next one starts.
    const SerialOutcome& outcome() const { return outcome_; }

    // The steps the commands are made of.
    void ComSendData(const QByteArray& frame);
    void ParseComData(const QByteArray& chunk);

signals:
    void logLine(const p7::SerialLogLine& line);
    void logsCleared();
    // A checked XA/XC reply, as the XA page shows it; "Read OK" is logged right after.
    void xaReply(const p7::XaPageValues& page);
    // A 137-byte XB reply, for the parameter handler with the serial mark and KindXB, with the
    // reply's base and port blocks (130 bytes), on which a write builds. The handler logs the
    // read itself.
    void xbParams(const p7::TBaseParam& base, const p7::TarrComParam& ports, const p7::Bytes& blocks);
    void acknowledged();
    void chunkReceived(const QByteArray& chunk);
    void finished();

private:
    // The frames a command sends, 500 ms apart; none when the page did not convert, and then
    // "Error" (with the detail) is logged instead and false returned, before the port is opened.
    bool start(std::optional<QList<QByteArray>> frames, bool write, const QString& errorDetail = {});
    void sendNext();
    void finish();
    void finishEarlyWhenComplete();
    bool refuseWhileBusy();
    void ShowXAComReply(const QByteArray& reply);
    void logDataStream(const QByteArray& bytes, bool sent);
    void logOp(LogColour colour, const QStringList& keys, const QString& text = {});

    ComPort port_;
    QList<QByteArray> toSend_;
    bool running_ = false;
    int replyWaitMs_ = ComReplyWaitMs;
    bool finishWhenComplete_ = false;
    QTimer waitTimer_;
    SerialOutcome outcome_;
};

}  // namespace p7
