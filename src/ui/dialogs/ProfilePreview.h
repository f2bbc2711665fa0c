// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles from the window, without widgets: the reason a profile file is refused, the fields a
// preview lists and the lines the operation log writes. The
// batch that applies a profile is the operations library's (ProfileApply.h), as for p7ctl import.
#pragma once

#include "BatchSource.h"
#include "Profile.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>


namespace p7 {

class TUdpSvr;

// Why a profile file is refused, in the current language.
QString profileErrorText(const profile::ProfileError& error);

// The fields a profile sets, for modules whose values are not known before they are read: each
// named field in the order of the field table with the profile's value (a secret masked), the
// module's value undefined.
QList<profile::FieldChange> profileFields(const profile::Profile& profile);


// A value as the preview shows it: text and numbers as they are, control characters escaped,
// nothing (an empty text) where the module sent no such record.
QString previewValue(const QJsonValue& value);

}  // namespace p7
