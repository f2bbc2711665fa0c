// SPDX-License-Identifier: GPL-3.0-or-later
// The one bridge between Qt's byte arrays and the protocol core's byte views: the core is plain
// C++, the I/O layers above it hand it what their sockets and ports delivered.
#pragma once

#include "Unit_ProFun.h"

#include <QByteArray>

namespace p7 {

inline ByteView toByteView(const QByteArray& bytes)
{
    return ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                    static_cast<std::size_t>(bytes.size()));
}

inline Bytes toBytes(const QByteArray& bytes)
{
    const ByteView view = toByteView(bytes);
    return Bytes(view.begin(), view.end());
}

inline QByteArray toQByteArray(ByteView bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

}  // namespace p7
