// SPDX-License-Identifier: GPL-3.0-or-later
// p7pictures, offscreen: every picture of the list is written, shows a drawn window (not one
// colour), the main window at its two widths, and each window differs between the languages;
// without p7sim it fails at once with the reason.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr const char* Pictures[] = {"main-narrow", "main-xb", "main-xc", "main-xa", "upgrade-running",
                                    "upgrade-done", "pswd", "about", "reset-question", "main-other-module",
                                    "main-list-selected", "results", "main-filtered", "edits-question",
                                    "results-cancelled", "profile-preview", "upgrade-question", "history",
                                    "range-search", "sites", "main-shared-address", "assign-preview", "assign-plan",
                                    "main-maximised", "backups", "backup-restore", "backup-replace-firmware",
                                    "history-restore"};
constexpr int RunTimeoutMs = 90000;

// An exitCode of -1 means there was no normal exit; the program's own codes come through
// unchanged.
struct PicturesRun {
    int exitCode = -1;
    QString out;
    QString err;
};

PicturesRun runPictures(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(P7PICTURES_PATH), args);
    PicturesRun run;
    // Also false when the program could not be started, so that case ends with the same message as
    // a time-out. The second wait lets the killed process end before its QProcess is destroyed.
    if (!process.waitForFinished(RunTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = "p7pictures did not finish";
        return run;
    }
    // After a crash exitCode() has no meaning, so -1 keeps it from passing as a 0.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Compares every pixel with the top left one and stops at the first that differs. An image without
// pixels counts as one colour.
bool oneColour(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixel(x, y) != rgb.pixel(0, 0))
                return false;
    return true;
}

TEST(PicturesProgram, WritesEveryWindowInBothLanguages)
{
    QTemporaryDir out;
    const PicturesRun run = runPictures({"--sim", P7SIM_PATH, out.filePath("pics")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QDir dir(out.filePath("pics"));

    QStringList expected;
    for (const char* picture : Pictures) {
        SCOPED_TRACE(picture);
        QImage shots[2];
        for (int zh = 0; zh < 2; ++zh) {
            const QString file = QStringLiteral("%1-%2.png").arg(QLatin1String(picture), zh ? "zh" : "en");
            expected << dir.filePath(file);
            ASSERT_TRUE(shots[zh].load(dir.filePath(file))) << file.toStdString();
            EXPECT_FALSE(oneColour(shots[zh])) << file.toStdString();
        }
        // The windows keep their size in both languages; a question, a results table or a plan's
        // preview is as large as its text.
        const QLatin1String name(picture);
        const QLatin1String sizedByText[] = {QLatin1String("reset-question"), QLatin1String("results"),
                                             QLatin1String("edits-question"), QLatin1String("results-cancelled"),
                                             QLatin1String("upgrade-question"), QLatin1String("assign-plan")};
        if (std::find(std::begin(sizedByText), std::end(sizedByText), name) == std::end(sizedByText)) {
            EXPECT_EQ(shots[0].size(), shots[1].size());
        }
        EXPECT_NE(shots[0], shots[1]) << "the language did not change";
    }
    EXPECT_EQ(dir.entryList({"*.png"}, QDir::Files).size(), expected.size());
    QStringList listed = run.out.split('\n', Qt::SkipEmptyParts);
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);

    // The narrow window is the left half of the wide one.
    const QImage narrow(dir.filePath("main-narrow-en.png")), wide(dir.filePath("main-xb-en.png"));
    EXPECT_EQ(narrow.height(), wide.height());
    EXPECT_LT(narrow.width() * 3, wide.width() * 2);
    EXPECT_EQ(QImage(dir.filePath("main-xa-en.png")).size(), wide.size());
}

TEST(PicturesProgram, WithoutP7simItSaysWhyAndTakesNoPicture)
{
    QTemporaryDir out;
    const PicturesRun run = runPictures({"--sim", "/nonexistent/p7sim", out.path()});
    // Exactly 1, so that a crash or time-out, reported as -1, does not pass for the orderly
    // refusal.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("/nonexistent/p7sim")) << run.err.toStdString();
    EXPECT_TRUE(QDir(out.path()).entryList({"*.png"}, QDir::Files).isEmpty());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
