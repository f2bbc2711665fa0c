// SPDX-License-Identifier: GPL-3.0-or-later
#include "SiteSearch.h"

#include "DeviceListModel.h"
#include "HoverHelp.h"
#include "LocalAddresses.h"
#include "LogPane.h"
#include "RangeSearchDialog.h"
#include "RangeSearchLines.h"
#include "RangeTexts.h"
#include "SitesDialog.h"
#include "Unit_AppLang.h"
#include "Unit_Ini.h"
#include "Unit_Udp.h"

#include <QEvent>
#include <QPushButton>

#include <algorithm>

namespace p7 {

namespace {

// Searches address ranges for modules, either the entries typed in the range dialog or those of
// the ticked sites, and reports to the operation log and the dialog. Both entry points quietly
// cancel the search before them and pass their entries to run(), which plans them against the PC's
// networks and starts the one RangeSearch. Its signals come back through the constructor's
// connections and end in finished(), which releases the hold run() put on the device list. The
// dialogs are made on first use, so each use of them checks for null first.
bool chinese()
{
    return CurrentUiLanguage() == UiLanguage::Chinese;
}

}  // namespace

// Without a UDP service no RangeSearch is made; the slots that would start or cancel one return
// early or skip the call.
SiteSearch::SiteSearch(const Parts& parts, QObject* parent) : QObject(parent), parts_(parts)
{
    if (!parts_.udp)
        return;
    search_ = new RangeSearch(*parts_.udp, this);
    connect(search_, &RangeSearch::noted, this,
            [this](const RangeNote& note) { parts_.logs->LogOp(RangeNoteLine(note, chinese()), logcolour::Red); });
    connect(search_, &RangeSearch::progress, this, [this](quint64 done, quint64 total) {
        // A search of the ticked sites can run before the range dialog was ever opened.
        if (dialog_)
            dialog_->searchProgress(done, total, search_->found());
    });
    connect(search_, &RangeSearch::finished, this, &SiteSearch::finished);
}

RangeSearchDialog* SiteSearch::dialog() const
{
    return dialog_;
}

SitesDialog* SiteSearch::sitesDialog() const
{
    return sites_;
}

int SiteSearch::requestsPerSecond() const
{
    const auto fromFile = parts_.cfg ? parts_.cfg->LoadSites().requestsPerSecond : std::nullopt;
    // A missing setting takes the default, and a rate outside the range is pulled to its nearest
    // end: 0 in the file gives 1.
    return std::clamp(fromFile.value_or(DefaultRangeRequestsPerSecond), 1, MaxRangeRequestsPerSecond);
}

RangeScope SiteSearch::scope() const
{
    if (!parts_.udp)
        return {};
    const NetScope& scope = parts_.udp->scope();
    // The bindings' networks once they exist; before the first search, the scope's own.
    std::vector<Ipv4Subnet> networks = parts_.udp->bindingNetworks();
    if (networks.empty())
        networks = scope.LocalNetworks(GetLocalNetworks).value_or(std::vector<Ipv4Subnet>{});
    return {networks, scope.IsLoopback()};
}

void SiteSearch::applyTexts()
{
    if (QPushButton* b = parts_.button) {
        b->setText(rangeText(RangeText::SearchAddressesButton));
        b->setAccessibleName(b->text());
        SetHoverHelpText(b, rangeText(RangeText::SearchAddressesHint));
    }
}

void SiteSearch::btn_SearchRangeClick()
{
    if (!dialog_) {
        RangeSearchDialog::Context context;
        context.scope = [this] { return scope(); };
        context.requestsPerSecond = [this] { return requestsPerSecond(); };
        context.answerWaitMs = [this] { return parts_.udp ? parts_.udp->answerWaitMs() : DefaultAnswerWaitMs; };
        dialog_ = new RangeSearchDialog(std::move(context), parts_.window);
        connect(dialog_, &RangeSearchDialog::searchWanted, this, &SiteSearch::searchEntries);
        connect(dialog_, &RangeSearchDialog::cancelWanted, this, [this] {
            if (search_)
                search_->cancel();
        });
        connect(dialog_, &RangeSearchDialog::keepWanted, this, &SiteSearch::openSites);
        connect(dialog_, &RangeSearchDialog::sitesWanted, this, [this] { openSites(); });
    }
    dialog_->openClean();
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void SiteSearch::openSites(const QString& prefill)
{
    if (!sites_)
        sites_ = new SitesDialog(parts_.cfg, parts_.window);
    else
        sites_->reload();
    // Filled in after the reload above, so the text goes into the list as just read again.
    if (!prefill.isEmpty())
        sites_->prefill(prefill);
    sites_->show();
    sites_->raise();
    sites_->activateWindow();
}

// Needs search_ to be set, which both callers check first. A finished signal sent during cancel()
// still releases the list and tells the dialog, but quiet_ keeps its end line out of the log.
void SiteSearch::cancelQuietly()
{
    quiet_ = true;
    search_->cancel();
    quiet_ = false;
}

void SiteSearch::searchTickedSites()
{
    if (!search_)
        return;
    cancelQuietly();
    if (!parts_.cfg)
        return;
    std::string why;
    const TSiteList list = parts_.cfg->LoadSites(&why);
    if (!why.empty())
        parts_.logs->LogOp(rangeText(RangeText::SitesUnreadable) + QString::fromStdString(why), logcolour::Red);
    std::vector<RangeEntry> entries;
    QStringList names;
    for (const TSite& site : list.sites) {
        if (!site.ticked)
            continue;
        names << QString::fromStdString(site.name);
        for (const std::string& e : site.entries)
            entries.push_back({QString::fromStdString(e), QString::fromStdString(site.name)});
    }
    if (entries.empty())
        return;
    parts_.logs->LogOpOk(rangeText(RangeText::SiteSearchLine).arg(names.size()).arg(names.join(QStringLiteral(", "))));
    if (dialog_)
        dialog_->setBroadcastBeside(false);
    run(entries, true);
}

void SiteSearch::searchEntries(const QStringList& typed)
{
    if (!search_)
        return;
    cancelQuietly();
    // One rule with the sites and p7ctl --range: what it finds is added to the list, and the
    // addresses on the PC's own networks are left to a broadcast, which every module there
    // answers (a unicast search reaches only some of them).
    parts_.model->beginSearchBeside();
    std::vector<RangeEntry> entries;
    for (const QString& e : typed)
        entries.push_back({e, {}});
    const RangeScope own = scope();
    const RangePlan plan = PlanRangeSearch(entries, own);
    const bool broadcast = touchesOwnNetworks(plan, own) && parts_.udp;
    if (broadcast) {
        parts_.udp->Search();
        parts_.model->setLocalNetworks(parts_.udp->bindingNetworks());
    }
    if (dialog_)
        dialog_->setBroadcastBeside(broadcast);
    run(entries, true);
}

bool SiteSearch::touchesOwnNetworks(const RangePlan& plan, const RangeScope& scope)
{
    for (const RangePart& part : plan.parts)
        for (const Ipv4Subnet& n : scope.networks) {
            const Ipv4Address first = n.network();
            const Ipv4Address last(n.network().value() | ~n.mask());
            if (part.range.first() <= last && first <= part.range.last())
                return true;
        }
    return false;
}

// Refused entries are logged one by one and the others still go; if none is left, it returns
// before the list is held or the dialog told.
void SiteSearch::run(const std::vector<RangeEntry>& entries, bool beside)
{
    const RangePlan plan = PlanRangeSearch(entries, scope());
    for (const RefusedEntry& r : plan.refused)
        parts_.logs->LogOp(RefusedEntryLine(r, chinese()), logcolour::Red);
    if (plan.parts.empty())
        return;
    // Set before the start line below, which reads the rate back from the search for its time
    // estimate.
    search_->setRequestsPerSecond(requestsPerSecond());
    search_->setSkipPcNetworks(beside);
    parts_.logs->LogOpOk(RangeStartLine(plan.addresses, search_->requestsPerSecond(),
                                        RangeSearchMs(plan.addresses, search_->requestsPerSecond(),
                                                      parts_.udp->answerWaitMs()),
                                        chinese()));
    // The count line waits for the answers of the last request.
    parts_.model->setSettleHeld(true);
    if (dialog_)
        dialog_->searchStarted(plan.addresses);
    // Started only after the hold is set and the dialog told, so a finished signal sent from
    // within start() would still find both in place.
    search_->start(plan);
    // The list marks modules beyond the PC's networks by the bindings the search has made.
    parts_.model->setLocalNetworks(parts_.udp->bindingNetworks());
}

void SiteSearch::finished(const RangeSummary& summary)
{
    parts_.model->setSettleHeld(false);
    if (dialog_)
        dialog_->searchFinished(summary);
    if (quiet_)
        return;
    parts_.logs->LogOp(RangeEndLine(summary, chinese()), summary.noBinding ? logcolour::Red : logcolour::Green);
    // Only a search that ran to its end gets this line: 200 requests sent and 0 modules found logs
    // it, the same search cancelled does not.
    if (!summary.cancelled && summary.sent > 0 && summary.found == 0)
        parts_.logs->LogOp(RangeNothingBackLine(chinese()), logcolour::Maroon);
}

bool SiteSearch::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return QObject::event(event);
}

}  // namespace p7
