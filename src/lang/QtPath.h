// SPDX-License-Identifier: GPL-3.0-or-later
// std::filesystem paths handed to Qt's file classes without a detour through a guessed encoding.
#pragma once

#include <QString>

#include <filesystem>

namespace p7 {

[[nodiscard]] QString ToQtPath(const std::filesystem::path& path);
[[nodiscard]] std::filesystem::path FromQtPath(const QString& path);

}  // namespace p7
