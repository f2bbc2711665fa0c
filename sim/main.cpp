// SPDX-License-Identifier: GPL-3.0-or-later
// p7sim: simulated series X modules for the tests, the benchmarks and demonstrations.
#include "SimMode.h"

#include "SignalPipe.h"

#include <QCoreApplication>
#include <QTextStream>

#include <map>
#include <string>

namespace p7sim {

namespace {

std::map<std::string, SimMode>& modes()
{
    static std::map<std::string, SimMode> registry;
    return registry;
}

void printUsage(QTextStream& out)
{
    out << "Usage: p7sim MODE [OPTIONS]\n"
           "Plays simulated series X modules. Modes:\n";
    for (const auto& [name, mode] : modes())
        out << "  " << QString::fromStdString(name).leftJustified(10) << mode.summary << "\n";
    out << "\"p7sim MODE --help\" describes the options of a mode.\n";
}

}  // namespace

bool registerSimMode(const SimMode& mode)
{
    return modes().emplace(mode.name, mode).second;
}

}  // namespace p7sim

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("p7sim");
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        p7sim::printUsage(args.isEmpty() ? err : out);
        return args.isEmpty() ? 1 : 0;
    }
    auto found = p7sim::modes().find(args.first().toStdString());
    if (found == p7sim::modes().end()) {
        err << "p7sim: unknown mode \"" << args.first() << "\"\n";
        p7sim::printUsage(err);
        return 1;
    }
    // A stop signal ends the mode's event loop instead of the process, so that what it holds is
    // given back: the demo withdraws its description, temporary folders are removed.
    const bool caught = p7::CatchStopSignals(
        &app, {p7::StopSignal::Terminate, p7::StopSignal::Interrupt, p7::StopSignal::HangUp},
        [](p7::StopSignal) { QCoreApplication::quit(); });
    if (!caught) {
        err << "p7sim: cannot catch the stop signals\n";
        return 1;
    }
    return found->second.run(args);
}
