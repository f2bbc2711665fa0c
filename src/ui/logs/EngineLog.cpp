// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineLog.h"

#include "DataStreamLines.h"
#include "LogPane.h"
#include "OwnTexts.h"
#include "PageCode.h"
#include "SerialExchange.h"
#include "SerialLog.h"
#include "UiText.h"
#include "Unit_Udp.h"

#include <QMessageBox>
#include <QWidget>

namespace p7 {

namespace {

// Turns the signals of the UDP server and the serial exchange into lines of the two logs. Once
// attached, raw datagrams go to the data-stream log, while message codes, verdicts and unasked
// answers become coloured lines in the operation log. Serial lines name their own target and
// colour, and the invalid colour returned here for the default lets the caller choose a fallback.
// The only state is the pair of pointers to the log pane and the window.
QColor colourOf(LogColour colour)
{
    switch (colour) {
    case LogColour::Green: return logcolour::Green;
    case LogColour::Red: return logcolour::Red;
    case LogColour::Blue: return logcolour::Blue;
    case LogColour::Default: break;
    }
    return {};
}

}  // namespace

// Neither the log pane nor the window is owned, and neither is checked for null later, so both
// must outlive this object.
EngineLog::EngineLog(LogPane* logs, QWidget* window, QObject* parent)
    : QObject(parent), logs_(logs), window_(window)
{
}

// Either source may be null and is then skipped. Call it once per source: a second call would
// connect the signals again and log each event twice.
void EngineLog::attach(TUdpSvr* udp, SerialExchange* serial)
{
    if (udp) {
        connect(udp, &TUdpSvr::OnRawReceived, this, &EngineLog::UdpRawReceived);
        connect(udp, &TUdpSvr::OnRawSent, this, &EngineLog::UdpRawSent);
        connect(udp, &TUdpSvr::OnMessage, this, &EngineLog::UdpMessage);
        connect(udp, &TUdpSvr::OnVerdict, this, &EngineLog::UdpVerdict);
        connect(udp, &TUdpSvr::OnUnasked, this, &EngineLog::UdpUnasked);
    }
    if (serial) {
        connect(serial, &SerialExchange::logLine, this, &EngineLog::serialLogLine);
        // Goes straight to the pane and empties both logs, the operation log included, not just
        // the serial lines.
        connect(serial, &SerialExchange::logsCleared, logs_, &LogPane::clearBoth);
    }
}

void EngineLog::logDatagram(const Bytes& bytes, const QString& peerIP, const QString& localIP,
                            quint16 peerPort, quint16 localPort, bool sent)
{
    // The lines are made when the log is written, after a burst of datagrams has been read.
    logs_->dataStreamLog()->appendLines(4, [=] {
        // The lambda runs later, so it captures copies; references to the signal's arguments could
        // be dangling by then.
        const StreamDirection direction = sent ? StreamDirection::Sent : StreamDirection::Received;
        const QColor colour = sent ? logcolour::Blue : logcolour::Green;
        std::vector<LogLine> lines;
        // Only lines marked for it take the direction's colour, blue for sent and green for
        // received; the rest pass an invalid colour.
        for (const DataStreamLine& line : DatagramLogLines(bytes, localIP.toStdString(), localPort,
                                                           peerIP.toStdString(), peerPort, direction))
            lines.push_back({QString::fromStdString(line.text), line.directionColour ? colour : QColor()});
        return lines;
    });
}

void EngineLog::UdpRawSent(const Bytes& bytes, const QString& peerIP, const QString& localIP,
                           quint16 peerPort, quint16 localPort)
{
    logDatagram(bytes, peerIP, localIP, peerPort, localPort, true);
    // Sending also leaves a line in the operation log. Receiving does not, as its outcome arrives
    // through UdpMessage() or UdpVerdict().
    logs_->LogOpOk(langText("lang_Hint_Sending"));
}

void EngineLog::UdpRawReceived(const Bytes& bytes, const QString& peerIP, const QString& localIP,
                               quint16 peerPort, quint16 localPort)
{
    logDatagram(bytes, peerIP, localIP, peerPort, localPort, false);
}

// Codes without a case are dropped silently, so a new code needs its own case to become visible.
// The text argument is used only for an unknown length.
void EngineLog::UdpMessage(int code, const QString& text)
{
    switch (code) {
    case MsgSearchSent:
        logs_->LogOpOk(langText("lang_H_lv_Dev"));
        break;
    case MsgPortInUse: {
        // The same line goes to the log and the box, with the port number directly in front of the
        // translated text.
        const QString line = QString::number(SearchPort) + langText("lang_Hint_UDPPortInUse");
        logs_->LogOp(line, logcolour::Red);
        showPortInUseBox(line);
        break;
    }
    case MsgNoInterfaces:
        logs_->LogOp(ownText(OwnText::NoInterfaces), logcolour::Red);
        break;
    case MsgIncompatible:
        emit pageWanted(PageNone);
        logs_->LogOp(langText("lang_Hint_VerIncompatible"), logcolour::Red);
        break;
    case MsgUnknownLen:
        logs_->LogOp(langText("lang_Hint_ReceiveOther") + text, logcolour::Red);
        break;
    default:
        break;
    }
}

// Only an acknowledgement is green. The verdict's own text is added for a check error alone, and
// unlisted codes leave no line.
void EngineLog::UdpVerdict(RequestId, const Module&, const Verdict& verdict)
{
    switch (verdict.code) {
    case MsgCheckErr:
        logs_->LogOp(langText("lang_Hint_CheckErr") + verdict.text, logcolour::Red);
        break;
    case MsgAck:
        logs_->LogOpOk(langText("lang_Hint_ACK"));
        break;
    case MsgOtherErr:
        logs_->LogOp(langText("lang_Hint_OtherErr"), logcolour::Red);
        break;
    case MsgPswdErr:
        logs_->LogOp(langText("lang_Hint_PswdErr"), logcolour::Red);
        break;
    default:
        break;
    }
}

void EngineLog::UdpUnasked(const Bytes&, const QString& peerIP, quint16 peerPort, int)
{
    // Shown, but never as an outcome: no green line, no dialog, no page.
    logs_->LogOp(ownText(OwnText::UnaskedAnswer) + peerIP + ":" + QString::number(peerPort), logcolour::Maroon);
}

void EngineLog::showPortInUseBox(const QString& text)
{
    // The box waits for OK without holding up datagrams and timers.
    auto* box = new QMessageBox(QMessageBox::Warning, window_->windowTitle(), text, QMessageBox::Ok, window_);
    box->setObjectName("box_PortInUse");
    // Each call makes a new box that deletes itself when closed, so no pointer to it may be kept.
    // The window is its parent and removes it if it is still open at the end.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Joins the translations of all keys in order, without separators, then adds the literal text: two
// keys and "x" give first, second, x. Any spacing must be in the parts themselves.
void EngineLog::serialLogLine(const SerialLogLine& line)
{
    QString text;
    for (const QString& key : line.keys)
        text += langText(key.toStdString());
    text += line.text;
    const QColor colour = colourOf(line.colour);
    if (line.target == LogTarget::DataStream) {
        if (colour.isValid())
            logs_->LogHex(text, colour);
        else
            logs_->LogHexPlain(text);
    } else {
        // Without a colour the operation log falls back to green, while the data-stream log above
        // writes the line plain.
        logs_->LogOp(text, colour.isValid() ? colour : logcolour::Green);
    }
}

}  // namespace p7
