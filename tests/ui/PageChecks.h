// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the XB and XC pages share: their groups differ only in the names' suffix.
#pragma once

#include "UiTestSupport.h"

#include "ProgramStyle.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace pagetest {

using uitest::child;

inline bool silver(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText) == p7::SilverText;
}

// DHCP switches the three static address fields off and greys their labels; static on.
inline void checkStaticEnabling(QWidget& page, const QString& suffix)
{
    auto* list = child<QComboBox>(&page, "cbb_AddrType" + suffix);
    const struct {
        int item;
        bool on;
    } cases[] = {{0, false}, {1, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        list->setCurrentIndex(c.item);
        for (const char* stem : {"StaticIP", "GatewayIP", "SubnetMask"}) {
            SCOPED_TRACE(stem);
            const QString name = QString::fromLatin1(stem) + suffix;
            EXPECT_EQ(child<QLineEdit>(&page, "edt_" + name)->isEnabled(), c.on);
            EXPECT_EQ(silver(child<QLabel>(&page, "lbl_" + name)), !c.on);
        }
    }
}

// Modbus TCP for TCP Client and Server, count and style for TCP Server, the target address
// except for the two server modes.
inline void checkWorkModeEnabling(QWidget& page, const QString& suffix)
{
    const struct {
        int mode;
        bool modbus;
        bool server;
        bool target;
    } cases[] = {{0, false, false, true},
                 {1, true, false, true},
                 {2, false, false, false},
                 {3, true, true, false},
                 {4, false, false, true},
                 {1, true, false, true}};
    auto* list = child<QComboBox>(&page, "cbb_WorkMode" + suffix);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        list->setCurrentIndex(c.mode);
        const struct {
            const char* field;
            const char* label;
            bool on;
        } fields[] = {{"cbb_ModbusTCP", "lbl_ModbusTCP", c.modbus},
                      {"cbb_TCPSvrCount", "lbl_TCPSvrCount", c.server},
                      {"cbb_TCPStyle", "lbl_TCPStyle", c.server},
                      {"edt_RemoteIP", "lbl_RemoteIP", c.target}};
        for (const auto& f : fields) {
            SCOPED_TRACE(f.field);
            const QString field = QString::fromLatin1(f.field) + suffix;
            EXPECT_EQ(child<QWidget>(&page, field)->isEnabled(), f.on);
            EXPECT_EQ(silver(child<QLabel>(&page, QString::fromLatin1(f.label) + suffix)), !f.on);
        }
    }
}

}  // namespace pagetest
