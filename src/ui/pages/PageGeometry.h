// SPDX-License-Identifier: GPL-3.0-or-later
// Where the three pages put their groups and save buttons. The main window arranges itself once
// by the XA page's first group and save button, so the other pages share those places.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace p7 {

inline constexpr QSize ParamPageSize(446, 490);
inline constexpr int PageMargin = 6;
inline constexpr QPoint FirstGroupTopLeft(PageMargin, 4);
inline constexpr int GroupWidth = ParamPageSize.width() - 2 * PageMargin;
inline constexpr int GroupGap = 6;
// Every save button sits here; the search tab decides which one of a page is visible.
inline constexpr QRect SaveButtonRect(143, 448, 160, 34);

}  // namespace p7
