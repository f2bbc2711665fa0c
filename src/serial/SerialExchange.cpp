#include "SerialExchange.h"

#include "DataStreamLines.h"
#include "ParamBlocks.h"
#include "QtBytes.h"
#include "SerialFrames.h"
#include "Unit_ProFun.h"

#include <QTimer>

#include <array>

namespace p7 {

SerialExchange::SerialExchange(QObject* parent) : QObject(parent)
{
    connect(&port_, &ComPort::received, this, &SerialExchange::ParseComData);
    connect(&port_, &ComPort::logLine, this, &SerialExchange::logLine);
}

bool SerialExchange::refuseWhileBusy()
{
    if (!running_)
        return false;
    logOp(LogColour::Red, {"lang_Ts_ComSendFailure"});
    return true;
}

bool SerialExchange::read(DevKind model)
{
    if (refuseWhileBusy())
        return false;
    emit logsCleared();
    return start(QList<QByteArray>{toQByteArray(BuildSerialReadRequest(model))});
}

bool SerialExchange::writeXaXc(XaPageValues& page)
{
    if (refuseWhileBusy())
        return false;
    auto frame = BuildXAComFrame(page);
    if (!frame)
        return start(std::nullopt);
    return start(QList<QByteArray>{toQByteArray(*frame)});
}

bool SerialExchange::writeXb(const XbPageValues& page)
{
    if (refuseWhileBusy())
        return false;
    // Over the serial line the blocks start from zeros, not from a reply.
    std::array<std::uint8_t, BaseBlockLen> base{};
    std::array<std::uint8_t, PortBlockLen> portBlock{};
    BlockResult built = BuildBaseBlock(page, base);
    if (built)
        built = BuildPortBlock(page, portBlock);
    if (!built) {
        // The builders know which field failed: name it, so the technician knows what to fix.
        const auto field = QString::fromUtf8(RecordFieldName(*built.badField));
        return start(std::nullopt, field.isEmpty() ? QString() : " (" + field + ")");
    }
    return start(QList<QByteArray>{toQByteArray(BuildXbBaseFrame(base)),
                                   toQByteArray(BuildXbPortFrame(portBlock))});
}

bool SerialExchange::start(std::optional<QList<QByteArray>> frames, const QString& errorDetail)
{
    running_ = true;
    port_.OpenCom();
    if (!frames || frames->isEmpty()) {
        logOp(LogColour::Red, {}, "Error" + errorDetail);
        QTimer::singleShot(ComReplyWaitMs, Qt::PreciseTimer, this, &SerialExchange::finish);
        return true;
    }
    toSend_ = *frames;
    sendNext();
    return true;
}

void SerialExchange::sendNext()
{
    ComSendData(toSend_.takeFirst());
    // A failed send does not stop the sequence: the next frame is still tried.
    if (!toSend_.isEmpty())
        QTimer::singleShot(ComXbFramePauseMs, Qt::PreciseTimer, this, &SerialExchange::sendNext);
    else
        QTimer::singleShot(ComReplyWaitMs, Qt::PreciseTimer, this, &SerialExchange::finish);
}

void SerialExchange::finish()
{
    port_.CloseCom();
    running_ = false;
    emit finished();
}

void SerialExchange::ComSendData(const QByteArray& frame)
{
    if (port_.ComOpened() && port_.writeBytes(frame)) {
        logDataStream(frame, true);
        logOp(LogColour::Green, {"lang_ts_Send", "lang_ts_OK"});
    } else {
        logOp(LogColour::Red, {"lang_Ts_ComSendFailure"});
    }
}

void SerialExchange::ParseComData(const QByteArray& chunk)
{
    logDataStream(chunk, false);
    emit chunkReceived(chunk);
    switch (ClassifySerialChunk(toByteView(chunk))) {
    case SerialChunkKind::Ack:
        logOp(LogColour::Green, {"lang_Ts_ComSetOk"});
        emit acknowledged();
        break;
    case SerialChunkKind::XaReply:
        ShowXAComReply(chunk);
        break;
    case SerialChunkKind::XbReply: {
        // Accepted on its length alone; a reply that does not decode is dropped silently.
        auto blocks = SplitXbReply(toByteView(chunk));
        auto base = blocks ? DecodeBaseParam(blocks->base) : std::nullopt;
        auto portParam = blocks ? DecodePortParam(blocks->port) : std::nullopt;
        if (base && portParam)
            emit xbParams(*base, TarrComParam{*portParam});
        break;
    }
    case SerialChunkKind::OtherByte:
    case SerialChunkKind::Other:
        break;
    }
}

void SerialExchange::ShowXAComReply(const QByteArray& reply)
{
    if (!CheckXaReply(toByteView(reply))) {
        logOp(LogColour::Red, {"lang_DataHeadOrChkErr"});
        return;
    }
    auto page = DecodeXaReply(toByteView(reply));
    if (!page) {
        logOp(LogColour::Red, {}, "Error");
        return;
    }
    emit xaReply(*page);
    logOp(LogColour::Green, {"lang_ts_Read", "lang_ts_OK"});
}

void SerialExchange::logDataStream(const QByteArray& bytes, bool sent)
{
    const StreamDirection direction = sent ? StreamDirection::Sent : StreamDirection::Received;
    const LogColour colour = sent ? LogColour::Blue : LogColour::Green;
    for (const DataStreamLine& line : SerialFrameLogLines(toByteView(bytes), direction))
        emit logLine({LogTarget::DataStream, line.directionColour ? colour : LogColour::Default, {},
                      QString::fromStdString(line.text)});
}

void SerialExchange::logOp(LogColour colour, const QStringList& keys, const QString& text)
{
    emit logLine({LogTarget::Operation, colour, keys, text});
}

}  // namespace p7
