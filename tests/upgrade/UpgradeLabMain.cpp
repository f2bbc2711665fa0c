// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade lab tests need only the event loop; the fixture is shared with the window's lab
// tests, which bring their own main with a QApplication.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
