// SPDX-License-Identifier: GPL-3.0-or-later
// How field values are read from text and how text from a module or a user is shown safely:
// shared by the profile code and both front ends.
#pragma once

#include <QString>

#include <optional>

namespace p7::profile {

// A dotted IPv4 address of exactly four decimal parts 0-255, spaces around it ignored, in its
// plain form ("010.1.2.3" is 10.1.2.3). Empty for anything else: "192.168.1." is no address.
std::optional<QString> fourPartAddress(const QString& text);

// Control characters (tabs, line breaks, escape sequences, bidirectional overrides) as visible
// escapes ("\t", "\x1B", "\u202E"), and the backslash doubled, so that a text can neither steer
// the terminal nor break a line of output.
QString terminalSafe(const QString& text);
bool hasControlCharacters(const QString& text);

// A value as every refusal quotes it: terminal-safe, and cut after QuotedValueChars characters
// with "…" added, so that a refused 100 MB name is not echoed whole.
inline constexpr int QuotedValueChars = 40;
QString quotedValue(const QString& value);

// Half of a UTF-16 surrogate pair with no other half: a JSON text can hold one ("\ud800"), but
// it is no character and would reach the module as "?".
bool hasLoneSurrogate(const QString& text);

}  // namespace p7::profile
