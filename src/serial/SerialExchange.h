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

#include <optional>

namespace p7 {

inline constexpr int ComReplyWaitMs = 2000;
inline constexpr int ComXbFramePauseMs = 500;

class SerialExchange : public QObject {
    Q_OBJECT
public:
    explicit SerialExchange(QObject* parent = nullptr);

    ComPort& port() { return port_; }
    bool busy() const { return running_; }

    // The commands. Each returns at once; finished() follows when the port is closed again.
    // While one runs another is refused (false, and a red line), as the port is in use.
    bool read(DevKind model);                 // clears both logs first
    bool writeXaXc(XaPageValues& page);       // an empty ID is set to "0" on the page
    bool writeXb(const XbPageValues& page);

    // The steps the commands are made of.
    void ComSendData(const QByteArray& frame);
    void ParseComData(const QByteArray& chunk);

signals:
    void logLine(const p7::SerialLogLine& line);
    void logsCleared();
    // A checked XA/XC reply, as the XA page shows it (PageXA); "Read OK" is logged right after.
    void xaReply(const p7::XaPageValues& page);
    // A 137-byte XB reply, for the parameter handler with the serial mark and KindXB. The
    // handler logs the read itself.
    void xbParams(const p7::TBaseParam& base, const p7::TarrComParam& ports);
    void acknowledged();
    void chunkReceived(const QByteArray& chunk);
    void finished();

private:
    // The frames a command sends, 500 ms apart; none when the page did not convert, and then
    // "Error" (with the detail) is logged instead.
    bool start(std::optional<QList<QByteArray>> frames, const QString& errorDetail = {});
    void sendNext();
    void finish();
    bool refuseWhileBusy();
    void ShowXAComReply(const QByteArray& reply);
    void logDataStream(const QByteArray& bytes, bool sent);
    void logOp(LogColour colour, const QStringList& keys, const QString& text = {});

    ComPort port_;
    QList<QByteArray> toSend_;
    bool running_ = false;
};

}  // namespace p7
