// SPDX-License-Identifier: GPL-3.0-or-later
// The Tab key follows a page as it reads: top to bottom, and left to right along a row, whatever
// order its controls were made in.
#pragma once

#include <vector>

class QWidget;

namespace p7 {

// The page's controls that Tab reaches, in reading order; those hidden come last.
std::vector<QWidget*> ReadingOrder(QWidget* page);
// Chains the page's controls in reading order. Call once the page's groups have their places.
void SetTabOrderByPosition(QWidget* page);

}  // namespace p7
