// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of the start-up benchmark: QApplication and one small shown window.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel window("A minimal Qt Widgets window");
    window.resize(240, 80);
    window.show();
    return QApplication::exec();
}
