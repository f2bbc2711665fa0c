// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the UDP service and the serial exchange: the logs of every datagram
// and frame, the line of every message code, the rows of the device list and the read of a row.
#include "Unit_Main.h"

#include "CommandRules.h"
#include "DataStreamLines.h"
#include "DeviceListModel.h"
#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "LogPane.h"
#include "OwnTexts.h"
#include "ParamPane.h"
#include "SaveController.h"
#include "SerialLog.h"
#include "UiText.h"
#include "Unit_Udp.h"

#include <QMenu>
#include <QMessageBox>

namespace p7 {

namespace {

// Turns network and serial events into what the main window shows. Raw datagrams go to the
// data-stream log through logDatagram, outcomes go as coloured lines to the operation log, and
// found modules become rows of devModel_. lv_DevClick starts the read of the selected row through
// saves_, and loginRetry_ is told both of that read and of a refused login. Serial lines arrive
// with text keys and an abstract colour, which are resolved here.
QColor colourOf(LogColour colour)
{
    switch (colour) {
    case LogColour::Green: return logcolour::Green;
    case LogColour::Red: return logcolour::Red;
    case LogColour::Blue: return logcolour::Blue;
    case LogColour::Default: break;
    }
    // The invalid QColor means that no colour was chosen; serialLogLine tests for it with isValid.
    return {};
}

}  // namespace

// Peer and local address keep their places for both directions; the sent flag alone decides
// direction and colour.
void TFrm_Main::logDatagram(const Bytes& bytes, const QString& peerIP, const QString& localIP,
                            quint16 peerPort, quint16 localPort, bool sent)
{
    // The lines are made when the log is written, after a burst of datagrams has been read.
    logs_->dataStreamLog()->appendLines(4, [=] {
        // This body runs later than the call, so it works on copies of the bytes and addresses,
        // not on the caller's references.
        const StreamDirection direction = sent ? StreamDirection::Sent : StreamDirection::Received;
        const QColor colour = sent ? logcolour::Blue : logcolour::Green;
        std::vector<LogLine> lines;
        // Lines without directionColour get an invalid QColor in place of blue or green.
        for (const DataStreamLine& line : DatagramLogLines(bytes, localIP.toStdString(), localPort,
                                                           peerIP.toStdString(), peerPort, direction))
            lines.push_back({QString::fromStdString(line.text), line.directionColour ? colour : QColor()});
        return lines;
    });
}

// A sent datagram leaves a trace in both logs, a received one just in the data-stream log.
void TFrm_Main::UdpRawSent(const Bytes& bytes, const QString& peerIP, const QString& localIP,
                           quint16 peerPort, quint16 localPort)
{
    logDatagram(bytes, peerIP, localIP, peerPort, localPort, true);
    logs_->LogOpOk(langText("lang_Hint_Sending"));
}

void TFrm_Main::UdpRawReceived(const Bytes& bytes, const QString& peerIP, const QString& localIP,
                               quint16 peerPort, quint16 localPort)
{
    logDatagram(bytes, peerIP, localIP, peerPort, localPort, false);
}

void TFrm_Main::UdpDeviceFound(const QString& ip, const std::string& name, const QString& mac,
                               const QString& version, int devKind, int ipIndex)
{
    // The name arrives as GBK bytes and is decoded here, while the other texts are already
    // QStrings.
    devModel_->appendRow({ip, fromGbk(name), mac, version, devKind, ipIndex});
}

void TFrm_Main::UdpMessage(int code, const QString& text)
{
    // Codes without a case are ignored without a log line.
    switch (code) {
    case MsgSearchSent:
        logs_->LogOpOk(langText("lang_H_lv_Dev"));
        break;
    case MsgPortInUse: {
        // The log and the box show the same line, which starts with the port number.
        const QString line = QString::number(SearchPort) + langText("lang_Hint_UDPPortInUse");
        logs_->LogOp(line, logcolour::Red);
        showPortInUseBox(line);
        break;
    }
    case MsgIncompatible:
        // Hides the page first, so that no parameters stand beside the message that the module is
        // incompatible.
        ShowParamPage(PageNone);
        logs_->LogOp(langText("lang_Hint_VerIncompatible"), logcolour::Red);
        break;
    case MsgUnknownLen:
        logs_->LogOp(langText("lang_Hint_ReceiveOther") + text, logcolour::Red);
        break;
    default:
        break;
    }
}

// The request id and the module are ignored: the line reads the same whichever module answered.
void TFrm_Main::UdpVerdict(RequestId, const ModuleTarget&, const Verdict& verdict)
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
        // Stamped with the same steady clock as readSent in lv_DevClick, so the two times can be
        // compared even if the system time is changed between them.
        loginRetry_.loginRefused(SteadyNowMs());
        // Emitted after loginRetry_ has noted the refusal, so a directly connected slot finds it
        // recorded.
        emit loginRejected();
        break;
    default:
        break;
    }
}

void TFrm_Main::UdpUnasked(const Bytes&, const QString& peerIP, quint16 peerPort, int)
{
    // Shown, but never as an outcome: no green line, no dialog, no page.
    logs_->LogOp(ownText(OwnText::UnaskedAnswer) + peerIP + ":" + QString::number(peerPort), logcolour::Maroon);
}

void TFrm_Main::showPortInUseBox(const QString& text)
{
    // The box waits for OK without holding up datagrams and timers.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box->setObjectName("box_PortInUse");
    // No pointer to the box is kept; it deletes itself once it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TFrm_Main::lv_DevClick()
{
    // Without a usable selected module there is nothing to read, and the page is hidden.
    const auto target = TargetOf(devList_->selectedDevice());
    if (!target) {
        ShowParamPage(PageNone);
        return;
    }
    logs_->LogOpOk(langText("lang_ts_Read") + " [ Mac : " + target->mac + " ]");
    switch (ReadCommandFor(target->kind)) {
    case ReadCommand::Incompatible:
        ShowParamPage(PageNone);
        logs_->LogOp(langText("lang_Hint_VerIncompatible"), logcolour::Red);
        break;
    case ReadCommand::Read:
        // Without the UDP service the log line above is still written, but nothing is sent.
        if (!parts_.udp)
            break;
        // Noted before the read goes out, so that a refusal can be matched with this module.
        loginRetry_.readSent(*target, SteadyNowMs());
        saves_->readRow(*target);
        break;
    case ReadCommand::None:
        break;
    }
}

void TFrm_Main::pm_NetDevPopup(const QPoint& globalPos)
{
    // Several rows: the menu acts on all of them and reads none.
    if (!severalSelected().empty()) {
        pmNetDev_->enableForSeveral();
        pmNetDev_->popup(globalPos);
        return;
    }
    // A right click reads the module again before the menu opens.
    pmNetDev_->enableForPage(shownPage_);
    // May end in ShowParamPage(PageNone), which sets the menu's items again; so the read comes
    // before the popup.
    lv_DevClick();
    // popup returns at once, unlike exec, so the answer to the read is handled while the menu is
    // open.
    pmNetDev_->popup(globalPos);
}

void TFrm_Main::serialLogLine(const SerialLogLine& line)
{
    QString text;
    // The keys are translated when the line is logged and joined without a separator, ahead of the
    // line's own text.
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
        // A line without a colour turns green here, whereas the data-stream log shows it plain.
        logs_->LogOp(text, colour.isValid() ? colour : logcolour::Green);
    }
}

}  // namespace p7
