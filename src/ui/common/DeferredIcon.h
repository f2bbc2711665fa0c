// SPDX-License-Identifier: GPL-3.0-or-later
// An icon whose image is made the first time it is drawn or measured: for the style's icons on
// controls the first paint does not show (the menu bar's extension button, a line edit's clear
// button). Loading one reads the image plugins' folder and decodes a file.
#pragma once

#include <QIcon>

#include <functional>

namespace p7 {

QIcon DeferredIcon(std::function<QIcon()> make);

}  // namespace p7
