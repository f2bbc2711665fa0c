// SPDX-License-Identifier: GPL-3.0-or-later
// The save's rule for an XA body, as for records: the user's fields over the module's fresh
// read, the module's changes named against what the user accepted, those both changed apart.
#include "EditMerge.h"

#include <gtest/gtest.h>

namespace {

using namespace p7;

XaPageValues readBody()
{
    XaPageValues v;
    v.ModulePort = "20108";
    return v;
}

TEST(EditMerge, AnXaSaveTakesTheUsersFieldsOverTheFreshRead)
{
    const XaPageValues origin = readBody();
    XaPageValues page = origin;
    page.DePort = "4660";
    page.Checks[7] = true;
    XaPageValues fresh = origin;
    fresh.DeIP = "192.168.0.99";
    fresh.DePort = "9000";

    const XaEditMerge merge = mergeXaEdits(origin, page, origin, fresh);
    EXPECT_EQ(merge.edited, (QStringList{"DePort", "Options"}));
    EXPECT_EQ(merge.changedOnModule, (QStringList{"DeIP", "DePort"}));
    EXPECT_EQ(merge.both, QStringList{"DePort"});
    XaPageValues desired = fresh;
    desired.DePort = "4660";
    desired.Checks[7] = true;
    EXPECT_EQ(merge.desired, desired);

    // The fresh read accepted (the user's Write my changes): nothing changed since.
    EXPECT_TRUE(mergeXaEdits(origin, page, fresh, fresh).changedOnModule.isEmpty());
    // Nothing edited, nothing changed: nothing to write.
    EXPECT_TRUE(mergeXaEdits(origin, origin, origin, origin).edited.isEmpty());
}

TEST(EditMerge, AnXaValueShownAnotherWayIsNoEdit)
{
    const auto held = xaAsHeld(readBody());
    ASSERT_TRUE(held);
    XaPageValues typed = *held;
    typed.DePort = "08234";  // a leading zero names the same port
    const auto typedHeld = xaAsHeld(typed);
    ASSERT_TRUE(typedHeld);
    EXPECT_EQ(mergeXaEdits(*held, *typedHeld, *held, *held).edited, QStringList());
    typed.ModulePort = "70000";  // does not convert
    EXPECT_FALSE(xaAsHeld(typed));
}

}  // namespace
