// SPDX-License-Identifier: GPL-3.0-or-later
// p7config answers --help and --version on a terminal without a display (no DISPLAY, no
// QT_QPA_PLATFORM), as on a server or in an ssh session; anything that opens a window still says
// that it needs one.
#include "Unit_Version.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

// The status stays -1 unless the program ended by itself, so a hang or a crash fails a check for 0
// as well as one for 1.
struct ProgramRun {
    int status = -1;
    QString out;
    QString err;
};

// Runs the built program to its end and collects its exit code and both outputs. After 15 s
// without an end, or after a crash, the untouched ProgramRun comes back, its texts empty.
ProgramRun runWithoutDisplay(const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child would inherit these from the test's own environment, where a platform such as
    // offscreen may be set; it would then open its window without a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(P7CONFIG_PATH), arguments);
    ProgramRun run;
    if (!program.waitForFinished(15000) || program.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = program.exitCode();
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

}  // namespace

TEST(ProgramArguments, HelpAndVersionNeedNoDisplay)
{
    // Compared whole, line end included, so an extra line of output fails too.
    const QString version = QStringLiteral("p7config %1\n").arg(QString::fromStdString(p7::GetVersionText()));
    struct Case {
        QStringList arguments;
        QStringList inOutput;  // empty: the output is the version line
    };
    const Case cases[] = {
        {{"--help"}, {"Usage:", "--config-dir", "--demo", "--version", "Finds and configures"}},
        {{"-h"}, {"Usage:", "--config-dir"}},
        {{"--help-all"}, {"Usage:", "--config-dir"}},
        {{"--demo", "--help"}, {"Usage:", "--demo"}},
        {{"--version"}, {}},
        {{"-v"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun run = runWithoutDisplay(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        // Help and version must also be quiet on the error output: a platform warning there would
        // mean that the window system was touched.
        EXPECT_EQ(run.err, QString());
        if (c.inOutput.isEmpty()) {
            EXPECT_EQ(run.out, version);
        }
        for (const QString& text : c.inOutput)
            EXPECT_TRUE(run.out.contains(text)) << text.toStdString() << " not in:\n" << run.out.toStdString();
    }
}

TEST(ProgramArguments, WithoutADisplayTheWindowIsRefusedWithAHint)
{
    // After "--" nothing is an option any more, so "--help" is a plain argument there and the
    // program goes on to its window.
    for (const QStringList& arguments : {QStringList{}, QStringList{"--demo"}, QStringList{"--", "--help"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProgramRun run = runWithoutDisplay(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains("no display")) << run.err.toStdString();
        EXPECT_EQ(run.out, QString());
    }
}
