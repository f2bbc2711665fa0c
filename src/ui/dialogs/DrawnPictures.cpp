// SPDX-License-Identifier: GPL-3.0-or-later
#include "DrawnPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace p7 {

namespace {

// Paints small pictures with QPainter in fixed pixel coordinates, each on a fresh pixmap from this
// helper. The fill is needed because a new QPixmap holds undefined pixels, and it leaves the
// surroundings of a shape transparent. Later shapes cover earlier ones, so the drawing order
// matters.
QPixmap blank(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

const QColor Ink(0x2f, 0x5f, 0x9e);

}  // namespace

QPixmap PersonSymbol()
{
    QPixmap pixmap = blank(24, 24);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawEllipse(QRectF(7, 2, 10, 10));
    QPainterPath body;
    body.moveTo(2, 23);
    // The control points at y 13 pull the curve up to y 15.5 at its middle, which leaves a gap
    // below the head, whose lower edge is at y 12.
    body.cubicTo(2, 13, 22, 13, 22, 23);
    body.closeSubpath();
    p.drawPath(body);
    return pixmap;
}

QPixmap KeySymbol()
{
    QPixmap pixmap = blank(24, 24);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xc8, 0x8a, 0x12), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2.5, 2.5, 9, 9));
    // Starts about 4.2 from the ring's centre at 7, 7, within the 3 wide stroke at radius 4.5, so
    // ring and shank join.
    p.drawLine(QPointF(10, 10), QPointF(21, 21));  // the shank
    p.drawLine(QPointF(17, 17), QPointF(14, 20));  // two bits
    p.drawLine(QPointF(20, 20), QPointF(17.5, 22.5));
    return pixmap;
}

QPixmap OkGlyph()
{
    QPixmap pixmap = blank(16, 16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1e, 0x8c, 0x2e), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    return pixmap;
}

QPixmap CancelGlyph()
{
    QPixmap pixmap = blank(16, 16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    return pixmap;
}

QPixmap BuiltInAboutPicture()
{
    QPixmap pixmap = blank(96, 96);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The module's case.
    p.setPen(QPen(Ink.darker(130), 2));
    p.setBrush(Ink);
    p.drawRoundedRect(QRectF(8, 22, 80, 52), 8, 8);
    // A network socket on the left, a serial connector on the right.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1b, 0x1b, 0x1b));
    p.drawRect(QRectF(16, 36, 22, 20));
    p.setBrush(Qt::white);
    // Ends at y 56 like the dark socket, so it reads as a notch in its lower edge.
    p.drawRect(QRectF(22, 52, 10, 4));
    p.setBrush(QColor(0xd8, 0xd8, 0xd8));
    QPolygonF serial({QPointF(50, 36), QPointF(80, 36), QPointF(77, 56), QPointF(53, 56)});
    p.drawPolygon(serial);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    // Five pins from x 55.5 to 74.5, then four below, shifted by about half the 4.75 step so that
    // they sit between the upper ones.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(55.5 + i * 4.75, 42), 1.4, 1.4);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(57.9 + i * 4.75, 50), 1.4, 1.4);
    // Two status lights.
    p.setBrush(QColor(0x3c, 0xd0, 0x50));
    p.drawEllipse(QPointF(20, 66), 2.5, 2.5);
    p.setBrush(QColor(0xf0, 0xb0, 0x20));
    p.drawEllipse(QPointF(28, 66), 2.5, 2.5);
    // The link between the two sides.
    p.setPen(QPen(Qt::white, 2, Qt::DashLine));
    // Fits between the socket's right edge at x 38 and the connector's slanted left edge, at x
    // 51.5 on this height.
    p.drawLine(QPointF(40, 46), QPointF(48, 46));
    return pixmap;
}

}  // namespace p7
