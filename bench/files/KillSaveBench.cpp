// SPDX-License-Identifier: GPL-3.0-or-later
// Saves killed at random points: a child process saves the settings file (two sets of values in
// turn, the password protected) or writes the language file from the built-in table (deleting
// it between writes), without pause; the parent kills it with SIGKILL after a random time, and
// then the file on disk must be the old or the new complete file: for the settings, every key
// with the values of one set (its password opening to that set's password); for the language
// file, absent or byte for byte the file the table writes. The child counts the saves it began
// and ended in a shared mapping, so the kills that landed in the middle of a save are counted.
//
//   kill_save_bench [ROUNDS]      (default 1000 for each file)
//   kill_save_bench --child settings|lang DIR     (the saving child)
#include "IniDocument.h"
#include "PasswordProtect.h"
#include "Unit_AppLang.h"
#include "Unit_Ini.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace p7;

TSettings settingsSet(int which)
{
    TSettings s;
    s.Language = which == 0;
    s.RealTimeHelp = which != 0;
    s.LocalCom = which == 0 ? "/dev/ttyUSB0" : "COM7";
    s.XNum = which == 0 ? 2 : 3;
    s.UserName = which == 0 ? "user0" : "user1";
    s.Password = which == 0 ? "pass-zero" : "pass-one";
    // A long value makes the file span more than one write of the disk's block size.
    s.Upgrade = {which == 0 ? "10.77.1.5" : "10.77.2.9", which == 0 ? "00 11 22 33 44 55" : "AA BB CC DD EE FF",
                 "/srv/firmware/" + std::string(which == 0 ? 3000 : 5000, which == 0 ? 'a' : 'b') + ".bin"};
    return s;
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* PhaseFileName = "phase";

// Two counters the child keeps in a shared file mapping, which outlives a SIGKILL: saves begun
// and saves ended. After the kill they tell whether it landed in the middle of a save.
struct Phase {
    std::uint32_t begun = 0;
    std::uint32_t ended = 0;
};

Phase* mapPhase(const fs::path& dir)
{
    const int fd = ::open((dir / PhaseFileName).c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::ftruncate(fd, sizeof(Phase)) != 0)
        std::abort();
    void* p = ::mmap(nullptr, sizeof(Phase), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED)
        std::abort();
    return static_cast<Phase*>(p);
}

// Tells the parent that the saves begin now: start-up is over, the kill can land in a save.
void ready()
{
    const char go = 'g';
    (void)!::write(STDOUT_FILENO, &go, 1);
}

int child(const std::string& what, const fs::path& dir)
{
    Phase* phase = mapPhase(dir);
    ready();
    if (what == "settings") {
        TCfgFile cfg(dir / SettingsFileName, dir / SecretKeyFileName);
        for (int i = 0;; i ^= 1) {
            ++phase->begun;
            (void)cfg.SaveSettings(settingsSet(i));
            ++phase->ended;
        }
    }
    const fs::path file = dir / LangFileName;
    TLangList list;
    RegisterAppTexts(list);
    for (;;) {
        ++phase->begun;
        (void)list.LoadFromFile(file);  // writes the file, as it is missing, then reads it
        ++phase->ended;
        std::error_code ec;
        fs::remove(file, ec);
    }
}

// Which set the settings file holds, or -1 when it is neither complete set.
int settingsHeld(const fs::path& dir, const TSecretKey& key)
{
    const std::string bytes = readAll(dir / SettingsFileName);
    if (bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n")
        return -1;
    TCfgFile cfg(dir / SettingsFileName, dir / SecretKeyFileName);
    const TSettings loaded = cfg.LoadSettings();
    const TUpgradeSettings upgrade = cfg.LoadUpgradeSettings();
    const auto doc = TIniDocument::Parse(bytes);
    for (int which = 0; which < 2; ++which) {
        const TSettings want = settingsSet(which);
        const auto user = doc.value(SettingsSection, IniKey::UserName);
        const auto pass = doc.value(SettingsSection, IniKey::Password);
        if (loaded.Language == want.Language && loaded.RealTimeHelp == want.RealTimeHelp
            && loaded.LocalCom == want.LocalCom && loaded.XNum == want.XNum && upgrade == want.Upgrade
            && user == want.UserName && pass && key.Unprotect(*pass) == want.Password)
            return which;
    }
    return -1;
}

// Temporary files of a write that the kill interrupted: counted, then removed.
int removeLeftOvers(const fs::path& dir)
{
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name != SettingsFileName && name != LangFileName && name != SecretKeyFileName
            && name != PhaseFileName) {
            ++n;
            std::error_code ec;
            fs::remove(entry.path(), ec);
        }
    }
    return n;
}

// Starts the saving child and returns once it says its saves begin.
pid_t spawnChild(const char* self, const char* what, const fs::path& dir)
{
    const std::string d = dir.string();
    char* argv[] = {const_cast<char*>(self), const_cast<char*>("--child"), const_cast<char*>(what),
                    const_cast<char*>(d.c_str()), nullptr};
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char go = 0;
    const bool started = rc == 0 && ::read(fds[0], &go, 1) == 1;
    ::close(fds[0]);
    return started ? pid : -1;
}

struct Tally {
    int rounds = 0, oldOrNew = 0, broken = 0, absent = 0, first = 0, second = 0, midSave = 0,
        leftOvers = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], argv[3]);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1000;
    char tmpl[] = "/tmp/p7killXXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    const char* self = "/proc/self/exe";
    char selfPath[4096] = {};
    if (::readlink(self, selfPath, sizeof selfPath - 1) <= 0)
        return 2;

    // The reference: both settings sets open with this key; the language file as the table writes it.
    std::string error;
    const auto key = TSecretKey::LoadOrCreate(dir / SecretKeyFileName, error);
    if (!key) {
        std::fprintf(stderr, "kill_save_bench: %s\n", error.c_str());
        return 2;
    }
    const auto l0 = std::chrono::steady_clock::now();
    {
        TLangList list;
        RegisterAppTexts(list);
        (void)list.LoadFromFile(dir / LangFileName);
    }
    const auto langUs = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - l0).count();
    const std::string langBytes = readAll(dir / LangFileName);
    fs::remove(dir / LangFileName);
    TCfgFile(dir / SettingsFileName, dir / SecretKeyFileName).SaveSettings(settingsSet(0));

    // One save's time, measured here: the kill lands within the first four or so.
    const auto t0 = std::chrono::steady_clock::now();
    TCfgFile(dir / SettingsFileName, dir / SecretKeyFileName).SaveSettings(settingsSet(1));
    TCfgFile(dir / SettingsFileName, dir / SecretKeyFileName).SaveSettings(settingsSet(0));
    const auto saveUs = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - t0).count() / 2;
    const unsigned settingsWindowUs = static_cast<unsigned>(std::max<long long>(4 * saveUs, 2000));
    const unsigned langWindowUs = static_cast<unsigned>(std::max<long long>(4 * langUs, 2000));
    std::printf("one settings save takes about %lld us, one language file write and read %lld us; "
                "kills land within four of them\n",
                static_cast<long long>(saveUs), static_cast<long long>(langUs));
    Phase* phase = mapPhase(dir);
    std::mt19937 random(12345);
    Tally settings, lang;
    for (const char* what : {"settings", "lang"}) {
        Tally& t = std::strcmp(what, "settings") == 0 ? settings : lang;
        const unsigned windowUs = &t == &settings ? settingsWindowUs : langWindowUs;
        for (int round = 0; round < rounds; ++round) {
            const pid_t pid = spawnChild(selfPath, what, dir);
            if (pid < 0)
                return 2;
            // Somewhere in the first few saves, at a different point each time.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % windowUs));
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ++t.rounds;
            t.leftOvers += removeLeftOvers(dir);
            if (phase->begun != phase->ended)
                ++t.midSave;
            *phase = Phase{};
            if (std::strcmp(what, "settings") == 0) {
                const int held = settingsHeld(dir, *key);
                held < 0 ? ++t.broken : (++t.oldOrNew, held == 0 ? ++t.first : ++t.second);
            } else if (!fs::exists(dir / LangFileName)) {
                ++t.absent, ++t.oldOrNew;
            } else if (readAll(dir / LangFileName) == langBytes) {
                ++t.second, ++t.oldOrNew;
            } else {
                ++t.broken;
            }
        }
    }
    std::printf("settings file: %d kills, %d of them in the middle of a save; old or new complete %d "
                "(set A %d, set B %d), broken %d; temporary files left %d\n",
                settings.rounds, settings.midSave, settings.oldOrNew, settings.first, settings.second,
                settings.broken, settings.leftOvers);
    std::printf("language file: %d kills, %d of them in the middle of a write; old or new complete %d "
                "(absent %d, complete %d), broken %d; temporary files left %d\n",
                lang.rounds, lang.midSave, lang.oldOrNew, lang.absent, lang.second, lang.broken,
                lang.leftOvers);
    std::error_code ec;
    fs::remove_all(dir, ec);
    const bool ok = settings.broken == 0 && lang.broken == 0;
    std::printf("%s\n", ok ? "target met: always the old or the new complete file" : "TARGET MISSED");
    return ok ? 0 : 1;
}
