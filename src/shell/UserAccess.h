// SPDX-License-Identifier: GPL-3.0-or-later
// Who runs the program, and what that user may do with a file: the questions the single-instance
// guard, the settings folder and the demo's description ask of the system.
#pragma once

#include <QString>

namespace p7 {

// The user's id as text (the uid), for names that must differ between users.
QString CurrentUserId();

// The name of the account the process runs as (the password database's); empty when unknown.
QString AccountName();

// Whether this user may create files in the folder (root may where the mode bits say no).
bool UserMayWriteIn(const QString& folder);

// Whether the file is this user's and no one else may write it; a file that is gone counts as
// private (reading it fails with its own reason). False with the reason otherwise.
bool FileIsPrivateToUser(const QString& path, QString& error);

}  // namespace p7
