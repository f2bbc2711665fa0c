// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldMarks.h"

#include "PageFields.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

namespace p7 {

namespace {

// Puts a red frame on the controls of refused fields and takes it off again. A dynamic property
// records which controls are marked. The signals that remove a mark, textEdited and activated,
// come from the user only, so filling a page from code leaves marks until ClearFieldMarks() is
// called.
constexpr char MarkStyle[] = "border: 2px solid rgb(220, 0, 0);";

void unmark(QWidget* control)
{
    // Keeps ClearFieldMarks(), which visits every child widget, from wiping the style sheets of
    // controls that carry no mark.
    if (!control->property(BadValueProperty).toBool())
        return;
    control->setProperty(BadValueProperty, false);
    control->setStyleSheet(QString());
}

}  // namespace

void MarkBadFields(QWidget* page, DevKind kind, const std::vector<PageField>& fields)
{
    QWidget* first = nullptr;
    for (PageField field : fields) {
        const std::string_view name = ControlName(field, kind);
        // Some fields have no control on a page, such as BlockLength on both or IdType on XB.
        if (name.empty())
            continue;
        auto* control = page->findChild<QWidget*>(QString::fromLatin1(name.data(), qsizetype(name.size())));
        if (!control)
            continue;
        control->setProperty(BadValueProperty, true);
        control->setStyleSheet(QString::fromLatin1(MarkStyle));
        // The mark goes with the user's first change of the field.
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { unmark(edit); }, Qt::SingleShotConnection);
        else if (auto* list = qobject_cast<QComboBox*>(control))
            QObject::connect(list, &QComboBox::activated, list, [list] { unmark(list); }, Qt::SingleShotConnection);
        // A hidden control, such as the UPnP port on XB, is marked but passed over for the focus.
        if (!first && control->isVisible() && control->isEnabled())
            first = control;
    }
    if (first)
        first->setFocus(Qt::OtherFocusReason);
}

void ClearFieldMarks(QWidget* page)
{
    for (QWidget* control : page->findChildren<QWidget*>())
        unmark(control);
}

}  // namespace p7
