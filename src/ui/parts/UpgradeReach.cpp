// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpgradeReach.h"

#include "LogPane.h"
#include "NetScope.h"
#include "RangeSearchLines.h"
#include "RangeTexts.h"
#include "UiText.h"
#include "Unit_AppLang.h"
#include "Unit_Udp.h"

#include <QMessageBox>

namespace p7 {

// Compares the module's address with the networks of the UDP bindings and, when it lies on none of
// them, logs the reason, shows it and returns true so that the caller can stop. Without udp, or
// while there is no network to compare with, it returns false, which means only that nothing was
// refused here.
bool RefuseOffSegmentUpgrade(const Module& module, const TUdpSvr* udp, LogPane* logs, QWidget* window)
{
    if (!udp)
        return false;
    const std::vector<Ipv4Subnet> networks = udp->bindingNetworks();
    // No binding yet: the upgrade window's own check decides.
    if (networks.empty() || !FindLocalIP(module.ip.toStdString(), networks).empty())
        return false;
    const QString why = OffSegmentUpgradeText(CurrentUiLanguage() == UiLanguage::Chinese);
    if (logs)
        logs->LogOp(rangeText(RangeText::RowUpgradeRefused) + why, logcolour::Red);
    auto* box = new QMessageBox(QMessageBox::Warning, langText("lang_mni_FirmwareUp"), why, QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("dlg_UpgradeOffSegment"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    // open() does not wait for the user, so the box outlives this call and is freed when it
    // closes.
    box->open();
    return true;
}

}  // namespace p7
