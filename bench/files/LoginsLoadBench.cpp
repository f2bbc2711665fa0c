// SPDX-License-Identifier: GPL-3.0-or-later
// How long P7Logins.ini takes to load as it grows: 50,000, 100,000 and 200,000 modules' logins,
// each protected with the user's key, saved once and loaded through TModuleLogins::load (what
// the window and p7ctl do at start). See bench/README.md.
#include "ModuleLogins.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>

using namespace p7;

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const std::filesystem::path folder(dir.path().toStdString());
    double perEntryFirst = 0;
    bool ok = true;
    for (const int count : {50000, 100000, 200000}) {
        const auto file = folder / ("P7Logins" + std::to_string(count) + ".ini");
        TModuleLogins logins(file, folder / "key");
        for (int i = 0; i < count; ++i) {
            char mac[18];
            std::snprintf(mac, sizeof mac, "02:77:%02X:%02X:%02X:%02X", (i >> 24) & 0xFF, (i >> 16) & 0xFF,
                          (i >> 8) & 0xFF, i & 0xFF);
            logins.set(*MacAddress::parse(mac), {"admin", "pw" + std::to_string(i % 10000)});
        }
        std::string error;
        if (!logins.save(&error)) {
            std::fprintf(stderr, "save: %s\n", error.c_str());
            return 2;
        }
        TModuleLogins again(file, folder / "key");
        QElapsedTimer clock;
        clock.start();
        const bool loaded = again.load(&error);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const double perEntry = ms * 1000.0 / count;
        if (perEntryFirst == 0)
            perEntryFirst = perEntry;
        std::printf("%7d logins  %8.1f KiB  load %7.1f ms  %5.2f us a login  %s\n", count,
                    double(std::filesystem::file_size(file)) / 1024.0, ms, perEntry,
                    loaded && again.size() == std::size_t(count) ? "all read" : "NOT ALL READ");
        ok = ok && loaded && again.size() == std::size_t(count);
        if (count == 200000)
            ok = ok && ms < 1000.0 && perEntry < perEntryFirst * 2.0;
    }
    std::printf("target: 200,000 within a second, time per login not growing with the count: %s\n",
                ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
