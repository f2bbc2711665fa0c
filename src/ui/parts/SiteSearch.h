// SPDX-License-Identifier: GPL-3.0-or-later
// Searches beyond the PC's own networks, in the window: "Search addresses…" (btn_SearchRange)
// opens the dialog whose entries are searched one by one by unicast, and Search Device
// (btn_Search) searches every ticked site beside its broadcast. The search is the operations
// library's RangeSearch, as p7ctl runs it; this part starts it, writes its lines to the operation
// log, holds the list's count line until it has ended, and keeps the dialogs.
#pragma once

#include "RangeSearch.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QPushButton;
class QWidget;

namespace p7 {

class DeviceListModel;
class LogPane;
class RangeSearchDialog;
class SitesDialog;
class TCfgFile;
class TUdpSvr;

class SiteSearch : public QObject {
    Q_OBJECT
public:
    struct Parts {
        TUdpSvr* udp = nullptr;  // may be null: nothing is searched
        DeviceListModel* model = nullptr;
        LogPane* logs = nullptr;
        TCfgFile* cfg = nullptr;  // the sites and the pace; may be null
        QWidget* window = nullptr;
        QPushButton* button = nullptr;  // btn_SearchRange, whose texts this part sets
    };
    SiteSearch(const Parts& parts, QObject* parent = nullptr);

    RangeSearch* engine() const { return search_; }
    // Null until first opened (defined where the dialogs' types are complete).
    RangeSearchDialog* dialog() const;
    SitesDialog* sitesDialog() const;
    // The pace from the settings file, else the default.
    int requestsPerSecond() const;
    // The button's and the open dialogs' texts in the current language.
    void applyTexts();

public slots:
    // btn_SearchRange: the dialog, shown or raised.
    void btn_SearchRangeClick();
    // After Search Device has begun its broadcast: a range search still running is cancelled,
    // and the ticked sites are searched too (their addresses on the PC's own networks are left
    // to the broadcast).
    void searchTickedSites();
    // The dialog's search of these entries: what it finds is added to the list (a module listed
    // already is not listed again) and the entries on the PC's own networks go to a broadcast.
    void searchEntries(const QStringList& entries);
    void openSites(const QString& prefill = {});

protected:
    // A language switch reaching the window: the texts in the new language (applyTexts).
    bool event(QEvent* event) override;

private:
    void run(const std::vector<RangeEntry>& entries, bool beside);
    RangeScope scope() const;
    // Whether a range of the plan lies on one of the PC's networks, at least in part.
    static bool touchesOwnNetworks(const RangePlan& plan, const RangeScope& scope);
    void finished(const RangeSummary& summary);
    // Ends a search still running without a line: a new one is beginning.
    void cancelQuietly();

    Parts parts_;
    RangeSearch* search_ = nullptr;
    QPointer<RangeSearchDialog> dialog_;
    QPointer<SitesDialog> sites_;
    bool quiet_ = false;
};

}  // namespace p7
