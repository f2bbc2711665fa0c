// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests need a QApplication; they run offscreen.
#include "SerialLog.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qRegisterMetaType<p7::SerialLogLine>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
