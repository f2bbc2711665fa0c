// SPDX-License-Identifier: GPL-3.0-or-later
// "p7sim udp": any number of simulated XB and XC modules on the network (UdpSim).
#include "SimMode.h"
#include "UdpModuleJson.h"
#include "UdpSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

namespace p7sim {

namespace {

using namespace p7;

// Turns the command line into a list of module configurations and runs them in a UdpSim until the
// event loop ends. Modules come from the JSON file, then from each --module, then from --generate,
// and the combined list must not be empty. A usage or module error ends with status 2 before a
// socket is opened, a failed start with 1. --help and --print-state only write to stdout and leave
// the network alone.
int runUdp(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "p7sim udp: simulated XB and XC modules on UDP ports 1500 and 1901.\n"
        "A search request gets every module's 36-byte reply, with its name and address as\n"
        "they are now; commands and framed writes addressed to the MAC a module answers\n"
        "under (its UserMAC once set and restarted) are checked (checksum, then login) and\n"
        "answered: read with the 130-byte reply (and the 50-byte cloud reply when the module\n"
        "has one), writes, restart, end-write and factory reset with FF 01 code 4B; a wrong\n"
        "checksum with 45 and the checksum computed, a wrong login with FF 01 code 50.\n"
        "XB modules answer from port 1500, XC modules from 1901.\n"
        "A written address (StaticIP, mask, address type) takes effect when the module\n"
        "restarts (restart; an XC module's end-write; a factory reset goes back to the\n"
        "configured address), a written UserMAC at a restart; a module set to DHCP keeps\n"
        "the address it had, as no DHCP server is there.\n"
        "Faults for tests (\"fault\", below): late-duplicate-ack, refuse-base, refuse-port,\n"
        "impostor, other-address, and silent, mute, checksum, foreign193, foreign256,\n"
        "oddlength.");
    parser.addHelpOption();
    parser.addOptions({
        {"config", "Modules from a JSON file (format below).", "file"},
        {"module", "One module as key=value pairs with the JSON keys, e.g. "
                   "kind=XC,ip=10.77.1.10,mac=001122334455,answer=broadcast. Repeatable.",
         "spec"},
        {"generate", "Also play <count> generated modules (see --kind, --first-ip, --first-mac).",
         "count"},
        {"kind", "Kind of the generated modules: XB or XC (default XB).", "kind", "XB"},
        {"first-ip", "Address of the first generated module; the others count up.", "address"},
        {"first-mac", "MAC of the first generated module; the others count up.", "mac"},
        {"state", "Write the modules' state as JSON to <file> at start and after every change "
                  "(atomically).",
         "file"},
        {"print-state", "Print the modules' state as JSON and exit, without the network."},
        {"bind", "Local address of the two sockets (default 0.0.0.0).", "address", "0.0.0.0"},
        {"own-addresses", "Each module answers from its own address, as real modules do (every "
                          "module's address must be one of this host's; one that is not answers from "
                          "--bind). Modules of one address share its socket; what is sent to an "
                          "address reaches only the modules there."},
        {"add-addresses", "With --own-addresses: an address a module has (at start, after a restart, "
                          "its answerFromIp) that this host lacks is added to the interface of its "
                          "subnet with \"ip addr add\" (root). Changes the host: only for a network "
                          "namespace of its own, as in the lab."},
    });
    // Options after a stray word are still read as options, so the check for positional arguments
    // below names just the stray word.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // Looked for before parsing, so help is shown even when other arguments are wrong.
    if (args.contains("--help") || args.contains("-h")) {
        out << parser.helpText() << "\n" << UdpJsonHelp;
        return 0;
    }
    QStringList argv = args;
    // The parser takes the first entry for the program name. Here that is the mode name, which
    // main leaves in front, so the list is never empty.
    argv.first() = "p7sim udp";
    // parse, unlike process, leaves messages and the exit status to this function.
    if (!parser.parse(argv)) {
        err << "p7sim udp: " << parser.errorText() << "\n";
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << "p7sim udp: unexpected argument \"" << parser.positionalArguments().first() << "\"\n";
        return 2;
    }

    std::vector<UdpModuleConfig> configs;
    QString error;
    if (parser.isSet("config")) {
        QFile file(parser.value("config"));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "p7sim udp: cannot read " << file.fileName() << ": " << file.errorString() << "\n";
            return 2;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
        // A document that did not parse is null and gives the parser's reason; valid JSON of
        // another shape gives the missing array as the reason.
        if (!doc.isObject() || !doc.object().value("modules").isArray()) {
            err << "p7sim udp: " << file.fileName() << ": "
                << (doc.isNull() ? parseError.errorString() : QString("no \"modules\" array")) << "\n";
            return 2;
        }
        const QJsonArray modules = doc.object().value("modules").toArray();
        for (qsizetype i = 0; i < modules.size(); ++i) {
            // An element that is not an object arrives as an empty object, so it is judged like
            // one with its fields missing. The index in the message counts from 0.
            auto config = moduleFromJson(modules.at(i).toObject(), error);
            if (!config) {
                err << "p7sim udp: " << file.fileName() << ": module " << i << ": " << error << "\n";
                return 2;
            }
            configs.push_back(*config);
        }
    }
    // Yields every --module in the order given, and nothing when the option is absent.
    for (const QString& spec : parser.values("module")) {
        auto config = moduleFromSpec(spec, error);
        if (!config) {
            err << "p7sim udp: --module " << spec << ": " << error << "\n";
            return 2;
        }
        configs.push_back(*config);
    }
    if (parser.isSet("generate")) {
        bool ok = false;
        const int count = parser.value("generate").toInt(&ok);
        // A count that is not a number is passed on as 0.
        auto generated = generateModules(ok ? count : 0, parser.value("kind"),
                                         parser.value("first-ip"), parser.value("first-mac"), error);
        if (!generated) {
            err << "p7sim udp: " << error << "\n";
            return 2;
        }
        // Appended last, so generated modules follow the configured ones in the state's module
        // list too.
        configs.insert(configs.end(), generated->begin(), generated->end());
    }
    if (configs.empty()) {
        err << "p7sim udp: no modules (use --config, --module or --generate; see --help)\n";
        return 2;
    }

    // Lives on this stack frame: its sockets stay open while exec runs below and close when this
    // function returns.
    UdpSim sim(std::move(configs), parser.value("state"), parser.value("bind"));
    // Comes before start, so it shows the modules as configured, binds nothing and leaves the
    // --state file alone.
    if (parser.isSet("print-state")) {
        out << sim.state().toJson();
        return 0;
    }
    // Addresses are added only while opening a module's own reply socket, which does not happen
    // without --own-addresses.
    if (parser.isSet("add-addresses") && !parser.isSet("own-addresses")) {
        err << "p7sim udp: --add-addresses needs --own-addresses\n";
        return 2;
    }
    // Both choices must be set before start, which opens the reply sockets according to them.
    sim.setAnswerFromModuleAddress(parser.isSet("own-addresses"));
    sim.setAddMissingAddresses(parser.isSet("add-addresses"));
    // Fails when a shared socket cannot be bound or the first state file cannot be written; the
    // reason is already on err.
    if (!sim.start(err))
        return 1;
    // Runs until something calls quit, as main does on a stop signal, and then returns 0.
    return QCoreApplication::exec();
}

// Registers the mode during static initialisation, before main looks it up. The registry is a
// static inside a function, so it exists by then whichever source file is initialised first. The
// variable is there only to make the call happen.
const bool registered = registerSimMode(
    {"udp", "XB and XC modules on the network (UDP ports 1500 and 1901)", &runUdp});

}  // namespace

}  // namespace p7sim
