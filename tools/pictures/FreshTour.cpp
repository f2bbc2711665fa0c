// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of modules fresh from the factory: the demo's boxes that share the factory
// address, marked in the list and selected together, and the assign dialog's preview of which
// module gets which address, over a range and from a plan file.
#include "PictureTour.h"

#include "AssignAddressesDialog.h"
#include "DemoModules.h"
#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "MainWindowFixture.h"

#include <QAction>
#include <QFile>
#include <QItemSelectionModel>

namespace pictures {

namespace {

constexpr int SettleMs = 150;

int freshRow(const p7::TFrm_Main& w)
{
    const auto& rows = uitest::deviceList(w)->deviceModel()->rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == p7::demo::NameOf(p7::demo::Fresh1))
            return static_cast<int>(i);
    return -1;
}

// Searches afresh at each call and counts only a visible dialog, so nullptr means "not open yet"
// as well as "closed again". The steps below rely on both.
p7::AssignAddressesDialog* assignDialog(const p7::TFrm_Main& w)
{
    for (auto* d : w.findChildren<p7::AssignAddressesDialog*>())
        if (d->isVisible())
            return d;
    return nullptr;
}

QString menuItem(p7::TFrm_Main& w, const char* name)
{
    emit uitest::deviceMenu(w)->aboutToShow();  // as the menu opening enables its items
    auto* a = uitest::deviceMenu(w)->findChild<QAction*>(QLatin1String(name));
    if (!a || !a->isEnabled())
        return QStringLiteral("%1 cannot be chosen").arg(QLatin1String(name));
    a->trigger();
    return {};
}

}  // namespace

void PictureTour::addFreshModules(bool chinese)
{
    auto w = [this]() -> p7::TFrm_Main& { return *windows_->window; };
    steps_.act(QStringLiteral("select the modules sharing the factory address"), [w] {
        const int row = freshRow(w());
        if (row < 0)
            return QStringLiteral("no row for %1").arg(p7::demo::NameOf(p7::demo::Fresh1));
        uitest::deviceList(w())->selectionModel()->select(uitest::deviceList(w())->model()->index(row, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QString error = menuItem(w(), "mni_SelectSharing");
        if (!error.isEmpty())
            return error;
        return uitest::deviceList(w())->selectedCount() == 3 ? QString() : QStringLiteral("not the three fresh modules");
    });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the marked rows"),
               [this, w, chinese] { return shoot(&w(), QStringLiteral("main-shared-address"), chinese); });
    steps_.act(QStringLiteral("choose mni_AssignAddresses"), [w] { return menuItem(w(), "mni_AssignAddresses"); });
    steps_.waitUntil(QStringLiteral("the assign preview is ready"), [w] {
        const p7::AssignAddressesDialog* d = assignDialog(w());
        return d && d->planReady();
    });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the assign preview"),
               [this, w, chinese] { return shoot(assignDialog(w()), QStringLiteral("assign-preview"), chinese); });
    // With a plan file: one row renames, one has nothing to change, one names a module not
    // selected, one a MAC nobody answers under, and a module without a row is left alone.
    steps_.act(QStringLiteral("load an address plan"), [this, w] {
        const QString subnet = uitest::deviceList(w())->deviceModel()->rows().front().module.route.local.section('.', 0, 2) + '.';
        const QString path = demoFileDir_.filePath(QStringLiteral("plan.csv"));
        QFile plan(path);
        if (!plan.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write %1").arg(path);
        const auto row = [&](const QString& mac, int host, const char* name) {
            return mac + ',' + subnet + QString::number(host) + ',' + QLatin1String(name) + '\n';
        };
        plan.write((QStringLiteral("mac,ip,name\n") + row(p7::demo::MacOf(p7::demo::Fresh3), 63, "Valve 3") +
                    row(p7::demo::MacOf(p7::demo::Fresh1), 61, "") +
                    row(p7::demo::MacOf(p7::demo::PlainXB), p7::demo::HostOf(p7::demo::PlainXB), "Demo XB") +
                    row(QStringLiteral("02 77 00 00 00 99"), 99, ""))
                       .toUtf8());
        plan.close();
        assignDialog(w())->loadPlanFile(path);
        return QString();
    });
    steps_.waitUntil(QStringLiteral("the plan's preview is ready"), [w] {
        const p7::AssignAddressesDialog* d = assignDialog(w());
        return d && d->planReady();
    });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the plan's preview"),
               [this, w, chinese] { return shoot(assignDialog(w()), QStringLiteral("assign-plan"), chinese); });
    steps_.act(QStringLiteral("cancel the assign dialog"), [w] {
        assignDialog(w())->reject();
        return QString();
    });
    steps_.waitUntil(QStringLiteral("the assign dialog closed"), [w] { return assignDialog(w()) == nullptr; });
}

}  // namespace pictures
