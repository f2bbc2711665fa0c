// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit_AppLang.h"

#include "AppLangBuild.h"

#include <array>

namespace p7 {

// Owns the one table behind every lookup here. InitAppLang replaces it with a fresh one holding
// the built-in entries, then adds those of the file; the functions that look up a text or switch
// the language use whatever table is current and accept that there is none. Nothing is locked, so
// the table must not be built or freed while another thread uses it.
std::unique_ptr<TLangList> LangList;

void RegisterAppTexts(TLangList& list)
{
    for (const AppText& text : AppTexts())
        list.AddItem(text.Key, text.Cn, text.En);
}

LangFileOutcome InitAppLang(const std::filesystem::path& configDir)
{
    InitBuiltInAppLang();
    return LangList->LoadFromFile(configDir / LangFileName);
}

void InitBuiltInAppLang()
{
    // The previous table goes with its file entries and its chosen language, so SetUiLanguage has
    // to be called after this, not before.
    LangList = std::make_unique<TLangList>();
    RegisterAppTexts(*LangList);
}

void FreeAppLang()
{
    LangList.reset();
}

std::string GetLangText(std::string_view key)
{
    if (!LangList)
        return std::string(key);
    return LangList->Translate(key);
}

std::string WorkOrderUrl()
{
    return P7_WORK_ORDER_URL;
}

std::optional<UiLanguage> ParseUiLanguage(std::string_view name)
{
    static constexpr std::array english{"en", "english"};
    static constexpr std::array chinese{"zh", "cn", "chinese"};
    for (const char* word : english) {
        if (SameTextIgnoringCase(name, word))
            return UiLanguage::English;
    }
    for (const char* word : chinese) {
        if (SameTextIgnoringCase(name, word))
            return UiLanguage::Chinese;
    }
    // Whole words only: "ZH" gives Chinese, "zh-CN" gives nothing.
    return std::nullopt;
}

void SetUiLanguage(UiLanguage language)
{
    if (LangList)
        LangList->IsChinese = language == UiLanguage::Chinese;
}

UiLanguage CurrentUiLanguage()
{
    return LangList && LangList->IsChinese ? UiLanguage::Chinese : UiLanguage::English;
}

}  // namespace p7
