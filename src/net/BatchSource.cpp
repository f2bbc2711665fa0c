// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchSource.h"

namespace p7 {

QString BatchSource::itemDetail(int index, bool) const
{
    return items()[std::size_t(index)].detail;
}

}  // namespace p7
