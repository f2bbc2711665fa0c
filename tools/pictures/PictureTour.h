// SPDX-License-Identifier: GPL-3.0-or-later
// The tour the pictures are taken on: the program's windows on the demo's simulated modules
// (and an XA module on a pty), driven as a technician would drive them, once in English and once
// in Chinese, each window grabbed into a PNG when it has reached the state it is shown in.
#pragma once

#include "StepRunner.h"

#include <QDir>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace p7 {
class BatchResultsWindow;
class DemoProcess;
}
namespace uitest {
class MainWindowFixture;
}

namespace pictures {

class SerialModuleProcess;

class PictureTour : public QObject {
    Q_OBJECT
public:
    PictureTour(QString simProgram, const QDir& outDir, QObject* parent = nullptr);
    ~PictureTour() override;

    void start();
    // The files written so far, in the order they were taken.
    const QStringList& written() const { return written_; }

signals:
    void finished(bool ok, const QString& error);

private:
    void addNetworkTour(bool chinese);
    void addSerialTour();
    void addLanguageSwitch(bool chinese);
    void addResultsWindow(bool chinese);
    // FreshTour.cpp: the modules sharing the factory address and the assign dialog's preview.
    void addFreshModules(bool chinese);
    // EdgesTour.cpp: the unsaved-edits question, the filtered list, results after Cancel, the
    // profile preview and the several-module upgrade question.
    void addWindowEdges(bool chinese);
    // BackupsTour.cpp: File > Backups…, a restore and a replacement previewed, the history's restore.
    void addBackupsTour(bool chinese);
    // Search addresses… and the sites dialog (RangeTour.cpp).
    void addRangeTour(bool chinese);
    void addOpenDialog(const char* menuItem, const std::function<QDialog*()>& dialog, const char* closeButton,
                       const char* picture, bool chinese);
    QString shoot(QWidget* widget, const QString& picture, bool chinese);

    QString simProgram_;
    QDir outDir_;
    QTemporaryDir demoFileDir_;
    StepRunner steps_;
    std::unique_ptr<p7::DemoProcess> demo_;
    std::unique_ptr<SerialModuleProcess> xaModule_;
    // The windows and their settings folder; made anew for the serial tour.
    std::unique_ptr<uitest::MainWindowFixture> windows_;
    QString demoError_;
    QStringList written_;
    p7::BatchResultsWindow* results_ = nullptr;  // the results window of the tour's restart
    p7::BatchResultsWindow* cancelled_ = nullptr;  // the one of the restart cancelled at once
};

}  // namespace pictures
