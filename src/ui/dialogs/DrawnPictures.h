// SPDX-License-Identifier: GPL-3.0-or-later
// The small pictures of the secondary windows, drawn at run time so the program needs no image
// files: the person and key symbols and button glyphs of the credentials dialog, and the About
// box's built-in picture.
#pragma once

#include <QPixmap>

namespace p7 {

QPixmap PersonSymbol();       // 24 x 24
QPixmap KeySymbol();          // 24 x 24
QPixmap OkGlyph();            // 16 x 16, a green tick
QPixmap CancelGlyph();        // 16 x 16, a red cross
QPixmap BuiltInAboutPicture();  // 96 x 96, a module with its serial and network ports

}  // namespace p7
