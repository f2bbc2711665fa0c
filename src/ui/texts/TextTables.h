// SPDX-License-Identifier: GPL-3.0-or-later
// The texts the windows carry, as tables of (control objectName, language key): captions, list
// items and hover help. Applying a table sets each listed property to the key's text in the
// current language and touches nothing else, so it can run at creation and at every language
// switch. Controls are found by objectName under the window; one a window does not have (yet) is
// passed over.
#pragma once

#include <QString>

#include <span>

class QWidget;

namespace p7 {

struct CaptionText {
    const char* control;  // objectName: a label, button, check box, group box, tab page, action or menu
    const char* key;
    bool star = false;    // " ★" appended
};

struct ItemText {
    const char* list;  // objectName of a QComboBox
    int item;
    const char* key;
};

struct HintText {
    const char* control;
    const char* key;
};

// The accessible name of a control that has no label of its own (a log, a login field).
struct NameText {
    const char* control;
    const char* key;
};

// The tables of the four windows.
std::span<const CaptionText> MainCaptionTexts();
std::span<const ItemText> MainItemTexts();
std::span<const HintText> MainHintTexts();
std::span<const CaptionText> AboutCaptionTexts();
std::span<const CaptionText> PswdCaptionTexts();
std::span<const CaptionText> UpgradeCaptionTexts();
std::span<const NameText> MainNameTexts();
std::span<const NameText> PswdNameTexts();

// Puts the texts on the controls under root (root included). List items keep their selection.
void ApplyCaptions(QWidget* root, std::span<const CaptionText> table);
void ApplyItems(QWidget* root, std::span<const ItemText> table);
// The hover help of each listed control (shown while hover help is on, HoverHelp.h).
void ApplyHints(QWidget* root, std::span<const HintText> table);

// The accessible names of the controls under root, in the current language, for screen readers:
// a field is named by its label (the label's buddy, without the " ★"), the three lists of
// parity, data and stop bits each by its part of their shared label, and the controls of the
// table by their key. Run after the captions, at creation and at every language switch.
void ApplyAccessibleNames(QWidget* root, std::span<const NameText> table);

// The mark after the captions of the fields usually set.
inline constexpr const char* CaptionStar = " \u2605";

// The caption text of one entry as a table sets it (the looked-up text, " ★" when asked).
QString CaptionOf(const CaptionText& entry);
// The same for a control by name; empty when the table does not list it.
QString CaptionOf(std::span<const CaptionText> table, const char* control);

}  // namespace p7
