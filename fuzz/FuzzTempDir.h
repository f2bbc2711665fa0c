// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of this fuzz process for the targets that go through real files (the language file
// and the settings file are written aside and renamed into place). In /dev/shm when it exists,
// so a run is not limited by the disk; removed when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace p7fuzz {

inline const std::filesystem::path& tempDir()
{
    struct Dir {
        std::filesystem::path path;
        Dir()
        {
            const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
            std::string name = std::string(base) + "/p7fuzz.XXXXXX";
            if (!::mkdtemp(name.data()))
                std::abort();
            path = name;
        }
        ~Dir()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir;
    return dir.path;
}

}  // namespace p7fuzz
