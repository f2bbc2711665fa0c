// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryRefusalLog.h"

#include "BatchSource.h"
#include "FleetTexts.h"
#include "LogPane.h"
#include "Unit_AppLang.h"

namespace p7 {

void LogRefusedHistory(const BatchSource& source, LogPane* logs)
{
    if (!logs)
        return;
    QObject::connect(&source, &BatchSource::historyRefused, logs, [&source, logs](int index) {
        const BatchItem& item = source.items()[std::size_t(index)];
        const bool chinese = CurrentUiLanguage() == UiLanguage::Chinese;
        logs->LogOp(QStringLiteral("%1 (%2)").arg(item.target.macText(), item.target.ip) +
                        (chinese ? QStringLiteral("：") : QStringLiteral(": ")) +
                        fleetText(FleetText::LocalHistory, chinese).arg(item.historyError),
                    logcolour::Red);
    });
}

}  // namespace p7
