// SPDX-License-Identifier: GPL-3.0-or-later
// How the parameter pages name a record field and show its value, for texts that speak of fields
// outside the pages (the profile preview): the caption of the field's label and the item its list
// shows for a value, as the page of that kind shows them now, in the current language.
#pragma once

#include <QJsonValue>
#include <QString>

class QWidget;

namespace p7 {

class ParamPane;

class PageTerms {
public:
    // kind: KindXB or KindXC, whose page gives the words.
    PageTerms(ParamPane* pane, int kind);

    // "Module work mode", "Parity"; the record's name for a field no page shows.
    QString caption(const QString& group, const QString& name) const;
    // "TCP Client", "EVEN", "DHCP"; numbers and texts as they are.
    QString value(const QString& group, const QString& name, const QJsonValue& value) const;

private:
    QWidget* page() const;

    ParamPane* pane_;
    int kind_;
};

}  // namespace p7
