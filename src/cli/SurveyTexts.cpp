// SPDX-License-Identifier: GPL-3.0-or-later
#include "SurveyTexts.h"

#include "TextTable.h"

namespace p7ctl {

namespace {

struct Entry {
    SurveyText id;
    const char* en;
    const char* zh;
};

constexpr Entry Texts[] = {
    {SurveyText::Present, "answers", "在线"},
    {SurveyText::Missing, "missing: no longer answers", "缺失：不再应答"},
    {SurveyText::New, "new", "新发现"},
    {SurveyText::Count, "%1 answer, %2 missing, %3 new.", "在线 %1 个，缺失 %2 个，新发现 %3 个。"},
    {SurveyText::NoMac, "--against compares every module: give no MAC", "--against 比较全部模块：不要给出 MAC"},
};

constexpr p7::TextTable<Texts> Table("Survey");

}  // namespace

QString surveyText(SurveyText id)
{
    return Table.text(id);
}

QString surveyText(SurveyText id, bool chinese)
{
    return Table.text(id, chinese);
}

p7::TextTableView surveyTextTable()
{
    return Table.view();
}

}  // namespace p7ctl
