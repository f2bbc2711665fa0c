// SPDX-License-Identifier: GPL-3.0-or-later
// The main of test programs that need Qt's event loop without a window.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
