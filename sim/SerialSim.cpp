// SPDX-License-Identifier: GPL-3.0-or-later
// "p7sim serial": one XA, XB or XC module on a serial line. The line is a descriptor it is given
// (one end of a pty pair), a device path (a real serial port, a pty), or a pty it creates; it
// prints the device the PC should open, then answers until it is stopped.
#include "SerialSimLine.h"
#include "SimMode.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace p7sim {

namespace {

using namespace p7;

// The descriptor returned here goes to SerialSimLine::attach(), which keeps it and closes it in
// the destructor. --fd wins over --device, and a new pty is made when neither is set.
int openLine(const QCommandLineParser& parser, QString& error)
{
    if (parser.isSet("fd")) {
        bool ok = false;
        const int fd = parser.value("fd").toInt(&ok);
        // toInt() gives 0 for text that is not a number, and 0 is stdin, which is usually open. So
        // ok has to be tested as well as the descriptor.
        if (!ok || !IsOpenDescriptor(fd)) {
            error = "--fd " + parser.value("fd") + ": not an open descriptor";
            return -1;
        }
        return fd;
    }
    if (parser.isSet("device"))
        return OpenSerialDevice(parser.value("device"), error);
    return OpenPtyMaster(error);
}

int runSerial(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Plays one XA, XB or XC module in configuration mode on a serial line. Prints the device "
        "the PC should open, then answers read requests and applies write frames until stopped.");
    parser.addHelpOption();
    parser.addOptions({
        {"model", "xa, xb or xc (default xb).", "model", "xb"},
        {"fd", "Use this inherited descriptor, e.g. the master of a pty pair.", "n"},
        {"device", "Use this serial device (a real port or a pty).", "path"},
        {"pty", "Create a pty pair and play the module on its master (the default)."},
        {"baud", "The module's baud rate setting at start.", "rate"},
        {"fault", "bad-checksum, split, double-ack or silent; repeat or join with commas.",
         "fault"},
        {"split-pause", "Pause inside a split reply in ms (default 200).", "ms"},
        {"state", "Write the module's state as JSON to this file after every change.", "file"},
    });
    // process() ends the program itself on --help or an unknown option, so the code below sees
    // only the options listed above.
    parser.process(args);

    const QString model = parser.value("model").toLower();
    const DevKind kind = model == "xa" ? KindXA : model == "xc" ? KindXC : KindXB;
    if (model != "xa" && model != "xb" && model != "xc") {
        err << "p7sim serial: unknown model \"" << model << "\"\n";
        return 1;
    }
    SerialFaults faults;
    // Both ways of giving faults add up: "--fault silent,split --fault double-ack" arrives as two
    // lists and sets three flags.
    for (const QString& list : parser.values("fault"))
        for (const QString& name : list.split(',', Qt::SkipEmptyParts)) {
            if (name == "bad-checksum")
                faults.badChecksum = true;
            else if (name == "split")
                faults.split = true;
            else if (name == "double-ack")
                faults.doubleAck = true;
            else if (name == "silent")
                faults.silent = true;
            else {
                err << "p7sim serial: unknown fault \"" << name << "\"\n";
                return 1;
            }
        }
    // ok starts true so that a missing --split-pause passes the test below; only a value that was
    // given can fail it.
    bool ok = true;
    const int splitPause =
        parser.isSet("split-pause") ? parser.value("split-pause").toInt(&ok) : DefaultSplitPauseMs;
    if (!ok || splitPause < 0) {
        err << "p7sim serial: bad --split-pause\n";
        return 1;
    }

    const SerialStartValues start =
        DefaultSerialStartValues(parser.isSet("baud") ? parser.value("baud").toStdString() : std::string());
    const XaPageValues& xaPage = start.xa;
    const XbPageValues& xbPage = start.xb;
    // The XA values are encoded for an XB run too, so a --baud they cannot hold ends the run
    // whatever the model.
    const auto body = EncodeXaBody(xaPage);
    // value_or() lets the module be built even when encoding failed; the test of body below
    // returns before that module is used.
    SerialSimModule module(kind, body.value_or(XaBody{}), xbPage);
    if (!body || !module.valid()) {
        err << "p7sim serial: the start values do not convert (--baud " << parser.value("baud")
            << ")\n";
        return 1;
    }

    QString error;
    const int fd = openLine(parser, error);
    if (fd < 0) {
        err << "p7sim serial: " << error << "\n";
        return 1;
    }
    // The line keeps a reference to module, so module is declared first and destroyed last.
    SerialSimLine line(module, faults, splitPause, parser.value("state"));
    // attach() overwrites this with the slave's path for a pty master; for a real port the given
    // path stays.
    QString devicePath = parser.value("device");
    if (!line.attach(fd, devicePath, error)) {
        err << "p7sim serial: " << error << "\n";
        return 1;
    }
    // Printed only after attach() has succeeded, so whoever waits for this line can open the
    // device at once. Qt::endl also flushes, without which the path could sit in the buffer while
    // exec() runs.
    out << devicePath << Qt::endl;
    return QCoreApplication::exec();
}

const bool registered = registerSimMode(
    {"serial", "one XA, XB or XC module on a serial line (a pty or a device)", &runSerial});

}  // namespace

}  // namespace p7sim
