// SPDX-License-Identifier: GPL-3.0-or-later
// The serial tests run on Qt's event loop, so they need an application object.
#include "SerialLog.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<p7::SerialLogLine>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
