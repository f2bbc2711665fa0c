// SPDX-License-Identifier: GPL-3.0-or-later
// The answers of one search, by the address they came from: what tells, after an assignment or
// an apply, whether a module came back alone where it should be. Two modules answer from one
// address when two MACs came from it, or one MAC twice to one search over one binding (two modules
// under one MAC); either is a failure of every module there ("two modules answer from 10.0.0.21: ...").
#pragma once

#include "Module.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace p7 {

class RoundAnswers {
public:
    void clear() { answers_.clear(); }
    void add(const Module& module);
    // The MACs of the modules that answer from the address, sorted, when more than one does;
    // empty when one or none.
    QStringList sharedBy(const QString& address) const;
    // Why a module there failed, in the program's language; empty when it is there alone.
    QString collision(const QString& address) const;

private:
    // Binding, MAC and the search it answered (the broadcast, or its own address) of each answer.
    QHash<QString, QList<QStringList>> answers_;
};

}  // namespace p7
