// SPDX-License-Identifier: GPL-3.0-or-later
// A field whose value a save refused is marked where it is: a red frame on its control until the
// user changes it, and the focus on the first one.
#pragma once

#include "PageField.h"
#include "Unit_Public.h"

#include <vector>

class QWidget;

namespace p7 {

// The dynamic property a marked control carries (true).
inline constexpr char BadValueProperty[] = "p7BadValue";

// Marks the fields' controls on the page of that kind and moves the focus to the first.
void MarkBadFields(QWidget* page, DevKind kind, const std::vector<PageField>& fields);
// Every mark of the page gone.
void ClearFieldMarks(QWidget* page);

}  // namespace p7
