// SPDX-License-Identifier: GPL-3.0-or-later
#include "SharedAnswers.h"

#include "AssignTexts.h"

namespace p7 {

// Indexes search answers both ways, MACs by binding and address and addresses by MAC, so that
// either kind of sharing is found by a set's size.
QString SharedAnswers::addressKey(const Module& module)
{
    return module.route.local + QLatin1Char('|') + module.answerAddress();
}

void SharedAnswers::clear()
{
    macsAt_.clear();
    addressesOf_.clear();
    sharedAddresses_ = 0;
}

void SharedAnswers::add(const Module& module)
{
    QSet<quint64>& macs = macsAt_[addressKey(module)];
    const qsizetype before = macs.size();
    macs.insert(module.mac.key());
    if (before == 1 && macs.size() == 2)
        ++sharedAddresses_;
    // Answers on two bindings from one address are one module seen twice, not two.
    QStringList& addresses = addressesOf_[module.mac.key()];
    if (!addresses.contains(module.answerAddress()))
        addresses << module.answerAddress();
}

int SharedAnswers::modulesAt(const Module& module) const
{
    const auto it = macsAt_.constFind(addressKey(module));
    // A module never added gives 0, and constFind creates no entry.
    return it == macsAt_.cend() ? 0 : int(it->size());
}

int SharedAnswers::addressesOf(const Module& module) const
{
    const auto it = addressesOf_.constFind(module.mac.key());
    return it == addressesOf_.cend() ? 0 : int(it->size());
}

QString SharedMacWriteRefusal(const SharedAnswers& shared, const Module& module)
{
    const QStringList addresses = shared.addressesOfMac(module);
    if (addresses.size() < 2)
        return {};
    return assignText(AssignText::SharedMacWriteRefused).arg(module.macText(), addresses.join(QStringLiteral(", ")));
}

}  // namespace p7
