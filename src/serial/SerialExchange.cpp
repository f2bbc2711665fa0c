// SPDX-License-Identifier: GPL-3.0-or-later
#include "SerialExchange.h"

#include "DataStreamLines.h"
#include "ParamBlocks.h"
#include "QtBytes.h"
#include "SerialFrames.h"
#include "Unit_ProFun.h"

#include <QTimer>

#include <variant>

namespace p7 {

// Runs one serial command at a time on the event loop. Each command builds its frames and hands
// them to start(), which opens the port and lets sendNext() work through toSend_; after the last
// frame waitTimer_ runs until finish() closes the port. Chunks arriving meanwhile go through
// ParseComData(), which counts them in outcome_, and complete() judges the result from those
// counts. running_ holds off other commands from start() until finish().
bool SerialOutcome::complete() const
{
    if (!converted || !otherChunks.isEmpty() || badReplies > 0)
        return false;
    // A write of two frames needs both sent and exactly two acknowledgements; a third makes the
    // outcome incomplete again.
    return writeCommand ? framesSent == framesToSend && acks == framesToSend : replies > 0;
}

SerialExchange::SerialExchange(QObject* parent) : QObject(parent)
{
    waitTimer_.setSingleShot(true);
    waitTimer_.setTimerType(Qt::PreciseTimer);
    connect(&waitTimer_, &QTimer::timeout, this, &SerialExchange::finish);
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
    // Comes after the busy check, so a refused read leaves the running command's logs in place.
    emit logsCleared();
    return start(QList<QByteArray>{toQByteArray(BuildSerialReadRequest(model))}, false);
}

bool SerialExchange::writeXaXc(XaPageValues& page)
{
    if (refuseWhileBusy())
        return false;
    auto frame = BuildXAComFrame(page);
    // The failure still goes through start(), which resets outcome_ and logs the error, so
    // outcome() describes this command and not the one before.
    if (!frame)
        return start(std::nullopt, true);
    return start(QList<QByteArray>{toQByteArray(*frame)}, true);
}

bool SerialExchange::writeXb(const XbPageValues& page, const Bytes& replyBlocks)
{
    if (refuseWhileBusy())
        return false;
    // The rule of every XB save: the blocks of the module's own reply, with what the page names
    // written over them (the cloud block never goes over the serial line).
    auto built = BuildXbWriteBlocks(page, replyBlocks, std::nullopt, false);
    if (const PageField* bad = std::get_if<PageField>(&built)) {
        // Name the field, so the technician knows what to fix.
        const auto field = QString::fromUtf8(RecordFieldName(*bad));
        return start(std::nullopt, true, field.isEmpty() ? QString() : " (" + field + ")");
    }
    const WriteBlocks& blocks = std::get<WriteBlocks>(built);
    return writeXbBlocks(blocks.base, blocks.port);
}

bool SerialExchange::writeXbBlocks(const Bytes& base, const Bytes& port)
{
    if (refuseWhileBusy())
        return false;
    // The fixed-size spans below require exactly these lengths; a shorter block would be read past
    // its end.
    if (base.size() != BaseBlockLen || port.size() != PortBlockLen)
        return start(std::nullopt, true);
    const bool started = start(QList<QByteArray>{
                     toQByteArray(BuildXbBaseFrame(std::span<const std::uint8_t, BaseBlockLen>(base.data(), BaseBlockLen))),
                     toQByteArray(BuildXbPortFrame(std::span<const std::uint8_t, PortBlockLen>(port.data(), PortBlockLen)))},
                 true);
    // Has to follow start(), which resets outcome_ and would wipe blocks stored earlier. The
    // command cannot have finished yet, as finish() runs only from the timer.
    outcome_.xbWrittenBlocks = base;
    outcome_.xbWrittenBlocks.insert(outcome_.xbWrittenBlocks.end(), port.begin(), port.end());
    return started;
}

bool SerialExchange::start(std::optional<QList<QByteArray>> frames, bool write, const QString& errorDetail)
{
    outcome_ = SerialOutcome{};
    outcome_.writeCommand = write;
    outcome_.converted = frames && !frames->isEmpty();
    outcome_.framesToSend = outcome_.converted ? static_cast<int>(frames->size()) : 0;
    if (!outcome_.converted) {
        // Nothing to send: the port stays closed and the command ends here.
        logOp(LogColour::Red, {}, "Error" + errorDetail);
        return false;
    }
    // Set before the port opens, because OpenCom() emits log lines at once and a slot that tried
    // to start another command from there must be refused.
    running_ = true;
    // A failed open does not end the command: ComSendData() logs a failure for each frame and
    // finished() still follows.
    port_.OpenCom();
    outcome_.portOpened = port_.ComOpened();
    toSend_ = *frames;
    sendNext();
    return true;
}

void SerialExchange::sendNext()
{
    // takeFirst() needs a non-empty list: start() passes at least one frame, and the pause timer
    // is set only while frames remain.
    ComSendData(toSend_.takeFirst());
    // A failed send does not stop the sequence: the next frame is still tried.
    if (!toSend_.isEmpty()) {
        QTimer::singleShot(ComXbFramePauseMs, Qt::PreciseTimer, this, &SerialExchange::sendNext);
        return;
    }
    // The wait counts from the last frame: with two frames 500 ms apart and the default 2000 ms,
    // the port closes about 2500 ms after the first.
    waitTimer_.start(replyWaitMs_);
    // A frame that did not go out leaves nothing to wait for.
    if (finishWhenComplete_ && (outcome_.complete() || outcome_.framesSent < outcome_.framesToSend))
        waitTimer_.start(0);
}

void SerialExchange::finish()
{
    waitTimer_.stop();
    // Closing can deliver bytes still pending, which pass through ParseComData() and count in
    // outcome_ before finished(). The stopped timer keeps finishEarlyWhenComplete() from
    // scheduling a second finish().
    port_.CloseCom();
    // Cleared before the signal, so a slot on finished() can start the next command.
    running_ = false;
    emit finished();
}

// Acts only once all frames are out and the wait is running, so an early acknowledgement cannot
// cut off the second frame. A bad reply ends a read early, but a write goes on waiting for its
// acknowledgements.
void SerialExchange::finishEarlyWhenComplete()
{
    // Ended from the event loop, not from inside the port's own delivery of the chunk.
    if (finishWhenComplete_ && running_ && toSend_.isEmpty() && waitTimer_.isActive() &&
        (outcome_.complete() || (!outcome_.writeCommand && outcome_.badReplies > 0)))
        waitTimer_.start(0);
}

void SerialExchange::ComSendData(const QByteArray& frame)
{
    // True means the port took the whole frame for sending, not that the module received it.
    if (port_.ComOpened() && port_.writeBytes(frame)) {
        ++outcome_.framesSent;
        logDataStream(frame, true);
        logOp(LogColour::Green, {"lang_ts_Send", "lang_ts_OK"});
    } else {
        logOp(LogColour::Red, {"lang_Ts_ComSendFailure"});
    }
}

void SerialExchange::ParseComData(const QByteArray& chunk)
{
    // Logged and passed on before it is classified, so even a chunk that is then rejected can be
    // seen.
    logDataStream(chunk, false);
    emit chunkReceived(chunk);
    switch (ClassifySerialChunk(toByteView(chunk))) {
    case SerialChunkKind::Ack:
        ++outcome_.acks;
        logOp(LogColour::Green, {"lang_Ts_ComSetOk"});
        emit acknowledged();
        break;
    case SerialChunkKind::XaReply:
        ShowXAComReply(chunk);
        break;
    case SerialChunkKind::XbReply: {
        // Accepted on its length alone; a reply that does not decode is dropped silently.
        auto blocks = SplitXbReply(toByteView(chunk));
        // Both blocks must decode; if the split or either decode fails, the chunk counts as one
        // bad reply and no parameters are emitted.
        auto base = blocks ? DecodeBaseParam(blocks->base) : std::nullopt;
        auto portParam = blocks ? DecodePortParam(blocks->port) : std::nullopt;
        if (base && portParam) {
            ++outcome_.replies;
            // Base block first, then port block, replacing those of an earlier reply; stored
            // before the signal so that outcome() already holds them in its slots.
            outcome_.xbReplyBlocks.assign(blocks->base.begin(), blocks->base.end());
            outcome_.xbReplyBlocks.insert(outcome_.xbReplyBlocks.end(), blocks->port.begin(), blocks->port.end());
            emit xbParams(*base, TarrComParam{*portParam}, outcome_.xbReplyBlocks);
        } else {
            ++outcome_.badReplies;
        }
        break;
    }
    case SerialChunkKind::OtherByte:
    case SerialChunkKind::Other:
        // One such chunk keeps complete() false for the rest of the command, so a good reply no
        // longer shortens the wait.
        outcome_.otherChunks.append(chunk);
        break;
    }
    finishEarlyWhenComplete();
}

void SerialExchange::ShowXAComReply(const QByteArray& reply)
{
    // The frame check comes first so that a damaged reply and one that passes but does not decode
    // get different log texts; both count as bad.
    if (!CheckXaReply(toByteView(reply))) {
        ++outcome_.badReplies;
        logOp(LogColour::Red, {"lang_DataHeadOrChkErr"});
        return;
    }
    auto page = DecodeXaReply(toByteView(reply));
    if (!page) {
        ++outcome_.badReplies;
        logOp(LogColour::Red, {}, "Error");
        return;
    }
    ++outcome_.replies;
    emit xaReply(*page);
    logOp(LogColour::Green, {"lang_ts_Read", "lang_ts_OK"});
}

void SerialExchange::logDataStream(const QByteArray& bytes, bool sent)
{
    const StreamDirection direction = sent ? StreamDirection::Sent : StreamDirection::Received;
    const LogColour colour = sent ? LogColour::Blue : LogColour::Green;
    // One chunk can yield several log lines, and only those marked with directionColour take the
    // colour of the direction.
    for (const DataStreamLine& line : SerialFrameLogLines(toByteView(bytes), direction))
        emit logLine({LogTarget::DataStream, line.directionColour ? colour : LogColour::Default, {},
                      QString::fromStdString(line.text)});
}

void SerialExchange::logOp(LogColour colour, const QStringList& keys, const QString& text)
{
    emit logLine({LogTarget::Operation, colour, keys, text});
}

}  // namespace p7
