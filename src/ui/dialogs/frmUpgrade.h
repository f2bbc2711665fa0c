// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware upgrade window: a front end over the UpgradeEngine its creator hands in. It
// collects the target and the image file, starts an attempt and shows what the engine reports
// (status line, progress, a message box for a target on no local segment); the transfer itself
// is the engine's. While an attempt runs both buttons are off and the window cannot be closed.
#pragma once

#include "Unit_AppLang.h"
#include "Unit_Ini.h"

#include <QDialog>

class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace p7 {

class UpgradeEngine;

class Tfrm_Upgrade : public QDialog {
    Q_OBJECT
public:
    // The three upgrade settings are read from settingsFile here; settings() hands them back for
    // the save at close.
    Tfrm_Upgrade(UpgradeEngine& engine, const TCfgFile& settingsFile, QWidget* parent = nullptr);

    void showModal();
    // Captions in the current language; a status text of the table turns into the current
    // language, any other status text stays.
    void applyTexts();

    // The PC address on the target's segment (the binding the chosen module was found on; empty
    // when no module was chosen). An attempt may replace it.
    void setLocalIP(const QString& address);
    QString localIP() const;
    // The chosen module: its address and its MAC without spaces.
    void setTarget(const QString& ip, const QString& mac);
    // Puts path in the image field unless it names a file that exists (a demo's image).
    void offerImageFile(const QString& path);

    TUpgradeSettings settings() const;
    bool attemptRunning() const { return m_running; }

public slots:
    // Closing is refused while an attempt runs; otherwise it ends everything as Exit does.
    void reject() override;

private:
    void buildControls();
    void btn_BrowseClick();
    void btn_ProgramClick();
    void btn_ExitClick();
    void onStatus(const QString& key, const QString& suffix);
    void onDetail(const QString& text);
    void onMessage(const QString& key);
    void onRunning(bool running);

    UpgradeEngine& m_engine;
    bool m_running = false;
    // The status line as last set from the engine's report.
    QString m_statusKey;
    QString m_statusSuffix;
    UiLanguage m_statusLanguage = UiLanguage::English;
    QString m_statusText;

    QGroupBox* grp1 = nullptr;
    QLabel* lbl_IP = nullptr;
    QLineEdit* edt_IP = nullptr;
    QLabel* lbl_MAC = nullptr;
    QLineEdit* edt_MAC = nullptr;
    QGroupBox* grp2 = nullptr;
    QLineEdit* edt_BinFileName = nullptr;
    QPushButton* btn_Browse = nullptr;
    QPushButton* btn_Program = nullptr;
    QPushButton* btn_Exit = nullptr;
    QPlainTextEdit* edt_Detail = nullptr;  // the cause of a failure and what to do about it
    QLabel* lbl_Info = nullptr;
    QProgressBar* pb1 = nullptr;
    QFileDialog* dlgOpen1 = nullptr;
    QMessageBox* msg_Upgrade = nullptr;
};

}  // namespace p7
