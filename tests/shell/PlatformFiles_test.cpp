// SPDX-License-Identifier: GPL-3.0-or-later
// Every call to POSIX or Linux lives in a file named *_posix.cpp or *_linux.cpp, behind a header
// that includes none of theirs, so that a Windows build knows what to write again and nothing
// else. The scan covers src/ and sim/; the rule itself is checked on small texts first.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Headers that exist only on POSIX systems (or only on Linux).
const QRegularExpression PosixOnlyHeader(
    QStringLiteral(R"(^(unistd|termios|ifaddrs|pwd|grp|poll|netdb|dirent|pty|spawn|dlfcn|syslog)\.h$)"
                   R"(|^(sys|netinet|arpa|net|linux)/)"));
// Standard headers that hold POSIX calls too: flagged where such a call is used.
const QRegularExpression MixedHeader(QStringLiteral(R"(^(signal\.h|csignal|fcntl\.h)$)"));
const QRegularExpression PosixCall(QStringLiteral(
    R"(\b(sigaction|sigemptyset|sigprocmask|SIGHUP|SIGPIPE|SIGCHLD|SIGKILL|SA_RESTART|O_CLOEXEC|O_NONBLOCK)\b)"
    R"(|(?<![\w.>])(::)?(kill|pipe2?|fcntl|open)\s*\()"));
const QRegularExpression Include(QStringLiteral(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])"),
                                 QRegularExpression::MultilineOption);

// The headers of text that only POSIX has, in the order they are included.
QStringList posixIncludes(const QString& text)
{
    QStringList found;
    const bool callsPosix = PosixCall.match(text).hasMatch();
    for (auto it = Include.globalMatch(text); it.hasNext();) {
        const QString header = it.next().captured(1);
        if (PosixOnlyHeader.match(header).hasMatch() || (callsPosix && MixedHeader.match(header).hasMatch()))
            found << header;
    }
    return found;
}

bool isPlatformFile(const QString& fileName)
{
    return fileName.endsWith(QLatin1String("_posix.cpp")) || fileName.endsWith(QLatin1String("_linux.cpp"));
}

}  // namespace

TEST(PlatformFiles, TheRuleTellsPosixIncludesApart)
{
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"#include <unistd.h>\n", {"unistd.h"}},
        {"#include <sys/stat.h>\n#include <QFile>\n", {"sys/stat.h"}},
        {"  #  include <netinet/in.h>\n#include <arpa/inet.h>\n", {"netinet/in.h", "arpa/inet.h"}},
        {"#ifdef Q_OS_LINUX\n#include <termios.h>\n#endif\n", {"termios.h"}},
        {"#include <ifaddrs.h>\n#include <net/if.h>\n#include <linux/if.h>\n", {"ifaddrs.h", "net/if.h", "linux/if.h"}},
        {"#include <csignal>\nvoid f() { ::sigaction(SIGINT, &a, nullptr); }\n", {"csignal"}},
        {"#include <fcntl.h>\nint fd = ::open(p, O_RDONLY);\n", {"fcntl.h"}},
        {"#include <csignal>\nvoid f() { std::signal(SIGINT, SIG_IGN); }\n", {}},
        {"#include <fcntl.h>\nbool f(QFile& file) { return file.open(QIODevice::ReadOnly); }\n", {}},
        {"#include <cstdio>\n#include <QSocketNotifier>\n#include \"SignalPipe.h\"\n", {}},
        {"// see unistd.h for isatty\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(posixIncludes(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(PlatformFiles, OnlyNamedFilesIncludePosixHeaders)
{
    const QDir root(QStringLiteral(P7_SOURCE_DIR));
    int scanned = 0;
    for (const char* folder : {"src", "sim"}) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), {"*.cpp", "*.h", "*.h.in"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (isPlatformFile(it.fileName()))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            ++scanned;
            const QStringList found = posixIncludes(QString::fromUtf8(file.readAll()));
            EXPECT_TRUE(found.isEmpty()) << root.relativeFilePath(path).toStdString() << " includes "
                                         << found.join(", ").toStdString()
                                         << ": move those calls into a *_posix.cpp or *_linux.cpp file";
        }
    }
    EXPECT_GT(scanned, 100) << "the source tree was not found at " << P7_SOURCE_DIR;
}
