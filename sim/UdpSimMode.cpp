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

int runUdp(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "p7sim udp: simulated XB and XC modules on UDP ports 1500 and 1901.\n"
        "A search request gets every module's 36-byte reply; commands and framed writes\n"
        "addressed to the MAC a module answers under (its UserMAC once set and restarted)\n"
        "are checked (checksum, then login) and answered:\n"
        "read with the 130-byte reply (and the 50-byte cloud reply when the module has\n"
        "one), writes, restart, end-write and factory reset with FF 01 code 4B; a wrong\n"
        "checksum with 45 and the checksum computed, a wrong login with FF 01 code 50.\n"
        "XB modules answer from port 1500, XC modules from 1901.");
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
                          "module's address must be one of this host's)."},
    });
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    if (args.contains("--help") || args.contains("-h")) {
        out << parser.helpText() << "\n" << UdpJsonHelp;
        return 0;
    }
    QStringList argv = args;
    argv.first() = "p7sim udp";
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
        if (!doc.isObject() || !doc.object().value("modules").isArray()) {
            err << "p7sim udp: " << file.fileName() << ": "
                << (doc.isNull() ? parseError.errorString() : QString("no \"modules\" array")) << "\n";
            return 2;
        }
        const QJsonArray modules = doc.object().value("modules").toArray();
        for (qsizetype i = 0; i < modules.size(); ++i) {
            auto config = moduleFromJson(modules.at(i).toObject(), error);
            if (!config) {
                err << "p7sim udp: " << file.fileName() << ": module " << i << ": " << error << "\n";
                return 2;
            }
            configs.push_back(*config);
        }
    }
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
        auto generated = generateModules(ok ? count : 0, parser.value("kind"),
                                         parser.value("first-ip"), parser.value("first-mac"), error);
        if (!generated) {
            err << "p7sim udp: " << error << "\n";
            return 2;
        }
        configs.insert(configs.end(), generated->begin(), generated->end());
    }
    if (configs.empty()) {
        err << "p7sim udp: no modules (use --config, --module or --generate; see --help)\n";
        return 2;
    }

    UdpSim sim(std::move(configs), parser.value("state"), parser.value("bind"));
    if (parser.isSet("print-state")) {
        out << sim.state().toJson();
        return 0;
    }
    sim.setAnswerFromModuleAddress(parser.isSet("own-addresses"));
    if (!sim.start(err))
        return 1;
    return QCoreApplication::exec();
}

const bool registered = registerSimMode(
    {"udp", "XB and XC modules on the network (UDP ports 1500 and 1901)", &runUdp});

}  // namespace

}  // namespace p7sim
