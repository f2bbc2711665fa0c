// SPDX-License-Identifier: GPL-3.0-or-later
// Gives modules the addresses of a plan: each module is read and written on its own reply (only
// the address fields change), with the write sequence and restart of any save; then, once the
// modules have had their restart time, the program searches again until each is found at its
// new address or the time to find them is over. A module is where its answers come from, not
// where its reply says it is; and it is done only when no other module answered from there in
// the same search. One item per module, in the plan's order: done ("now at 10.0.0.21") when
// found there alone, a failure when another answers from there too ("two modules answer from
// ..."), another address when it names its new one but answers from elsewhere, no answer
// ("written, not found at ...") when not found, or what the read or write gave. Modules that share one address take their turns there (the
// engine's request book), so each gets its own verdict.
#pragma once

#include "AddressPlan.h"
#include "BatchSource.h"
#include "RoundAnswers.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace p7 {

class ModuleBatch;
class TUdpSvr;

class AddressAssignment : public BatchSource {
    Q_OBJECT
public:
    struct Timing {
        int restartMs = 3000;      // how long a module takes to restart before it answers again
        int findWithinMs = 15000;  // then, how long the searches go on for modules not found yet
        int searchEveryMs = 1000;  // how often the search is sent again meanwhile
    };

    AddressAssignment(TUdpSvr& udp, const AddressPlan& plan, QObject* parent = nullptr);

    void setTiming(const Timing& timing) { timing_ = timing; }
    const Timing& timing() const { return timing_; }
    void start();
    // What has not been sent is skipped; written modules are looked for no longer.
    void cancel() override;
    QString itemDetail(int index, bool chinese) const override;
    // Its name as it answers at its new address (a plan may have renamed it); empty until found.
    QString itemName(int index) const override;

    // The address each item was to get (empty with DHCP), and where it was found again.
    QString plannedAddress(int index) const { return planned_[std::size_t(index)]; }
    QString foundAddress(int index) const { return found_[std::size_t(index)]; }
    // The module as it was before the assignment (the item's target follows it to its new address).
    const Module& before(int index) const { return before_[std::size_t(index)]; }
    // It came back where another module answers too: its detail says who.
    bool collided(int index) const { return collided_[std::size_t(index)]; }

signals:
    // Before each search again: a front end that lists modules starts its list anew.
    void searchingAgain();

private:
    void writeEnded(int index);
    void writesEnded();
    void searchAgain();
    void moduleFound(const Module& module);
    // The search that ended: who was found in it, alone or not.
    void judgeRound();
    void giveUp();
    int secondsAllowed() const;

    TUdpSvr& udp_;
    AddressPlan plan_;
    Timing timing_;
    QPointer<ModuleBatch> batch_;
    std::vector<Module> before_;
    std::vector<QString> planned_;
    std::vector<QString> found_;
    std::vector<bool> written_;  // written and looked for
    std::vector<bool> collided_;
    std::vector<bool> seen_;     // found at its address in the search that runs now
    std::vector<QString> namesButAnswersFrom_;  // the address it answered from while naming its new one
    RoundAnswers roundAnswers_;  // of the search that runs now
    QTimer searchTimer_;
    QElapsedTimer searching_;
    bool cancelled_ = false;
};

}  // namespace p7
