// SPDX-License-Identifier: GPL-3.0-or-later
// What p7ctl search --against says, in the chosen language: each module's presence and the count.
#pragma once

#include <QString>

namespace p7 {
struct TextTableView;
}  // namespace p7

namespace p7ctl {

enum class SurveyText {
    Present,
    Missing,
    New,
    Count,    // %1 present, %2 missing, %3 new
    NoMac,
};

QString surveyText(SurveyText id);
QString surveyText(SurveyText id, bool chinese);
// The table with its language-file keys (TextTable.h).
p7::TextTableView surveyTextTable();

}  // namespace p7ctl
