// SPDX-License-Identifier: GPL-3.0-or-later
// The tour's pictures of Search addresses… and of the sites: the dialog after a search of the
// demo's addresses (one entry refused, as the demo takes only its own), and the sites dialog
// with two sites, one of them not ticked.
#include "PictureTour.h"

#include "MainWindowFixture.h"
#include "RangeSearchDialog.h"
#include "SiteSearch.h"
#include "SitesDialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace pictures {

namespace {

// Queues the steps that open the address search, run and picture it, then open the sites dialog
// from it, fill and picture that, and close both. The lambdas run later, one per tick of the step
// runner, so they fetch the window and the dialogs afresh instead of holding pointers. The sites
// are reached by a button of the search dialog, which therefore stays open until the last steps.
constexpr int SettleMs = 150;
constexpr int SearchTimeoutMs = 20000;

// Returns what a step's action must return: empty when the click was sent, else the reason, which
// ends the tour. A null root is reported like a missing button. A hidden or disabled button is an
// error here, since a click on it would do nothing and only show up later as a timeout.
QString clickButton(QWidget* root, const char* name)
{
    auto* b = root ? root->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
    if (!b)
        return QStringLiteral("no %1").arg(QLatin1String(name));
    if (!b->isVisible() || !b->isEnabled())
        return QStringLiteral("%1 cannot be clicked").arg(QLatin1String(name));
    QTest::mouseClick(b, Qt::LeftButton);
    return {};
}

}  // namespace

void PictureTour::addRangeTour(bool chinese)
{
    auto w = [this]() -> p7::TFrm_Main& { return *windows_->window; };
    auto dialog = [w]() { return w().findChild<p7::SiteSearch*>()->dialog(); };
    auto sites = [w]() { return w().findChild<p7::SiteSearch*>()->sitesDialog(); };
    // The demo's subnet, "127.77.N."
    auto subnet = [this] { return QString::fromStdString(windows_->udp.scope().localAddresses.front()).chopped(1); };

    steps_.act(QStringLiteral("open Search addresses"), [w] { return clickButton(&w(), "btn_SearchRange"); });
    steps_.waitUntil(QStringLiteral("the address search shows"), [dialog] { return dialog() && dialog()->isVisible(); });
    steps_.act(QStringLiteral("search the demo's addresses"), [dialog, subnet] {
        dialog()->setEntriesText(subnet() + "10-20\n10.2.0.0/24");
        return clickButton(dialog(), "btn_RangeStart");
    });
    steps_.waitUntil(
        QStringLiteral("the address search ends"), [w] { return !w().findChild<p7::SiteSearch*>()->engine()->isRunning(); },
        SearchTimeoutMs);
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the address search"),
               [this, dialog, chinese] { return shoot(dialog(), QStringLiteral("range-search"), chinese); });

    steps_.act(QStringLiteral("open the sites"), [dialog] { return clickButton(dialog(), "btn_RangeSites"); });
    steps_.waitUntil(QStringLiteral("the sites show"), [sites] { return sites() && sites()->isVisible(); });
    steps_.act(QStringLiteral("add two sites"), [sites, subnet] {
        // Kept in the settings file: the second language's tour finds them there.
        if (!sites()->sites().empty())
            return QString();
        const struct {
            const char* name;
            QString ranges;
        } added[] = {{"Plant 2 — line 3", "10.2.0.0/24, 10.2.1.20-80"}, {"Demo modules", subnet() + "10-20"}};
        for (const auto& a : added) {
            sites()->findChild<QLineEdit*>("edt_SiteName")->setText(QString::fromUtf8(a.name));
            sites()->findChild<QLineEdit*>("edt_SiteRanges")->setText(a.ranges);
            if (QString error = clickButton(sites(), "btn_SiteAdd"); !error.isEmpty())
                return error;
        }
        auto* table = sites()->findChild<QTableWidget*>("tbl_Sites");
        if (!table || table->rowCount() != 2)
            return QStringLiteral("the sites were not added: %1").arg(sites()->errorText());
        table->item(1, 0)->setCheckState(Qt::Unchecked);
        table->selectRow(0);
        return QString();
    });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the sites"),
               [this, sites, chinese] { return shoot(sites(), QStringLiteral("sites"), chinese); });
    steps_.act(QStringLiteral("close the sites"), [sites] { return clickButton(sites(), "btn_SitesClose"); });
    steps_.act(QStringLiteral("close the address search"), [dialog] { return clickButton(dialog(), "btn_RangeClose"); });
    steps_.waitUntil(QStringLiteral("the address search closed"), [dialog] { return !dialog()->isVisible(); });
}

}  // namespace pictures
