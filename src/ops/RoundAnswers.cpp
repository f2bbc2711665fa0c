// SPDX-License-Identifier: GPL-3.0-or-later
#include "RoundAnswers.h"

#include "AssignTexts.h"

#include <QSet>

namespace p7 {

void RoundAnswers::add(const Module& module)
{
    answers_[module.answerAddress()].append({module.route.local, module.macText(), module.route.destination});
}

QStringList RoundAnswers::sharedBy(const QString& address) const
{
    const QList<QStringList> answers = answers_.value(address);
    QSet<QString> macs;
    QSet<QStringList> perSearch;
    bool twice = false;
    for (const QStringList& a : answers) {
        macs.insert(a[1]);
        if (perSearch.contains(a))
            twice = true;
        perSearch.insert(a);
    }
    if (macs.size() < 2 && !twice)
        return {};
    QStringList names(macs.begin(), macs.end());
    names.sort();
    if (twice && macs.size() == 1)
        names << names.first();
    return names;
}

QString RoundAnswers::collision(const QString& address) const
{
    const QStringList macs = sharedBy(address);
    return macs.isEmpty() ? QString() : assignText(AssignText::TwoAnswerFrom).arg(address, macs.join(QStringLiteral(", ")));
}

}  // namespace p7
