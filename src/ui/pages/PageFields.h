// SPDX-License-Identifier: GPL-3.0-or-later
// The controls the parameter pages are made of, and the few rules they share: design captions
// taken from the text tables, length limits that never cut a module's value, GBK text fields that
// go back byte for byte when nobody edited them, and list indexes as the records give them.
#pragma once

#include "ParamBlocks.h"

#include <QValidator>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace p7 {

// The objectName of a field's control on the XB page or, for KindXC, on the XC page; empty for
// a field the page lacks.
std::string_view ControlName(PageField field, DevKind kind);

enum class LimitUnit { Characters, GbkBytes };

// The length limit of an edit. Unlike QLineEdit::maxLength it never cuts a text the program puts
// in: a module may hold a longer value than the edit lets the user type (a 16-byte name in a
// 14-byte edit, the XA design port "201108"), and an untouched value must go back whole. Typing
// that would make the text longer than the limit, or add a character outside `allowed`, is
// refused; shortening is always allowed.
class FieldLimit : public QValidator {
public:
    FieldLimit(QLineEdit* edit, int limit, LimitUnit unit, QString allowed = {});
    State validate(QString& input, int& pos) const override;

private:
    int measure(const QString& text) const;
    int strangers(const QString& text) const;  // characters outside allowed_

    int limit_;
    LimitUnit unit_;
    QString allowed_;
    QString accepted_;  // what the edit holds now
};

// Bytes the text takes in GBK; a character without a GBK form counts two.
int GbkLength(const QString& text);

// The design caption of a control: its caption table entry in Chinese, " ★" included. Empty
// when no table lists it.
QString DesignCaption(std::string_view control);

QLabel* MakeLabel(QWidget* parent, const QString& name);
QLineEdit* MakeEdit(QWidget* parent, const QString& name, int limit = 0,
                    LimitUnit unit = LimitUnit::Characters);
QComboBox* MakeList(QWidget* parent, const QString& name, std::span<const std::string_view> items,
                    int selected);
// A save button at the place all pages share.
QPushButton* MakeSaveButton(QWidget* page, const char* name);

// The grid inside a group: tight enough for the pages' rows, the same on every page.
QGridLayout* MakeGroupGrid(QGroupBox* group);

// Selects an item; an index the list does not have leaves no item chosen.
void SelectItem(QComboBox* list, int index);

// Puts the program's text into an edit whole, past its length limit if need be: the limit is
// for typing. (QLineEdit stops checking typing after a text its validator refuses.)
void SetEditText(QLineEdit* edit, const QString& text);
void SetEditText(QLineEdit* edit, const std::string& utf8);

// A protocol text field (GBK bytes) shown in an edit. The bytes are remembered, so GbkText gives
// them back unchanged while the edit still shows them, also bytes that are not GBK.
void SetGbkText(QLineEdit* edit, const std::string& gbk);
std::optional<std::string> GbkText(const QLineEdit* edit);

// The caption a label shows, without the " ★" of the base fields.
QString CaptionWithoutStar(const QLabel* label);

// Reads a page's controls into values, noting the first free-text field that has no GBK form,
// or the first login the commands could not carry.
class PageReader {
public:
    std::string text(const QLineEdit* edit) const;
    std::string gbk(const QLineEdit* edit, PageField field);
    // The module's own login: a space in it would lock the module out (StoredLogin.h).
    std::string login(const QLineEdit* edit, PageField field);
    std::optional<PageField> badField;
    std::vector<PageField> badFields;  // all of them, in the order read

private:
    void note(PageField field);
};

}  // namespace p7
