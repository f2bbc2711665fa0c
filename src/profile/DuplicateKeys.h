// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's JSON parser keeps one of two equal keys of an object and says nothing. A profile that
// names a field twice leaves the user guessing which value a module got, so the profile library
// looks for them itself.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace p7::profile {

// The path of the first key that an object of the document holds twice ("base.ModName";
// "list[2].x" inside arrays; the key alone at the top), or nothing. The document must be one
// that QJsonDocument::fromJson accepts; keys are compared as the parser decodes them, so
// "Mod\u004eame" and "ModName" are the same key.
std::optional<QString> firstDuplicateKey(const QByteArray& json);

}  // namespace p7::profile
