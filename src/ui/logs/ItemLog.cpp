// SPDX-License-Identifier: GPL-3.0-or-later
#include "ItemLog.h"

#include "BatchSource.h"
#include "ItemLine.h"
#include "LogPane.h"
#include "Unit_AppLang.h"

namespace p7 {

void LogItemEnds(const BatchSource& source, LogPane& logs, std::function<QString()> operation)
{
    QObject::connect(&source, &BatchSource::itemFinished, &logs, [&source, &logs, operation](int index) {
        const ItemLine line =
            ItemEndLine(source, index, operation(), CurrentUiLanguage() == UiLanguage::Chinese);
        logs.LogOp(line.text, line.done ? logcolour::Green : logcolour::Red);
    });
}

}  // namespace p7
