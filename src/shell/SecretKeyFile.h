// SPDX-License-Identifier: GPL-3.0-or-later
// The file of the per-user key that protects the stored password: read only when it is a file of
// exactly the key's size, created so that only this user may read it and so that a second
// process never reads half a key nor replaces one that appeared meanwhile.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace p7 {

enum class KeyFileRead { Ok, Missing, Failed };

// Fills key[0..size) from the file; Failed (with the reason) for a file that cannot be read or is
// not a file of exactly size bytes.
KeyFileRead ReadKeyFile(const std::filesystem::path& file, unsigned char* key, std::size_t size,
                        std::string& error);

// Creates the file (and its folder, private to the user) holding key[0..size). An existing file
// is kept as it is, which is no error: read it back.
bool CreateKeyFile(const std::filesystem::path& file, const unsigned char* key, std::size_t size,
                   std::string& error);

}  // namespace p7
