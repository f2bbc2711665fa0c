// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware upgrade window: a front end over the UpgradeEngine its creator hands in. It
// collects the target and the image file, starts an attempt (an UpgradeQueue of one module on
// that engine, which writes its history line) and shows what the engine reports
// (status line, progress, a log of what the engine noticed, a message box for a target on no
// local segment); the transfer itself is the engine's. While an attempt runs Program is off;
// Exit, Esc and the close box cancel it until the first block goes out, and are refused after
// that, while the module writes its flash. Under the file field a line says what the image is
// (size, hardware tag, SHA-256) before anything is sent, or why it cannot be served.
#pragma once

#include "OwnTexts.h"
#include "Unit_AppLang.h"
#include "Unit_Ini.h"
#include "UpgradeImage.h"
#include "UpgradeNotes.h"

#include <QDialog>
#include <QPair>
#include <QList>

#include <optional>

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
class UpgradeQueue;
enum class UpgradeVerdict;

class Tfrm_Upgrade : public QDialog {
    Q_OBJECT
public:
    // The three upgrade settings are read from settingsFile here; settings() hands them back for
    // the save at close.
    Tfrm_Upgrade(UpgradeEngine& engine, const TCfgFile& settingsFile, QWidget* parent = nullptr);

    // Each opening starts with an empty status line and log, unless an attempt still runs.
    void showModal();
    // Captions, status line, log and hints in the current language.
    void applyTexts();

    // The PC address on the target's segment (the binding the chosen module was found on; empty
    // when no module was chosen). An attempt may replace it.
    void setLocalIP(const QString& address);
    QString localIP() const;
    // The chosen module: its address and its MAC without spaces.
    // version: what the module runs, as its search reply said (0: not known), for the change history.
    void setTarget(const QString& ip, const QString& mac, int version = 0);
    // Puts path in the image field unless it names a file that exists (a demo's image).
    void offerImageFile(const QString& path);

    TUpgradeSettings settings() const;
    bool attemptRunning() const { return m_running; }
    // The image the file field names, as the line under it describes it (its bytes dropped).
    const ImageLoad& describedImage() const { return m_image; }
    // The last attempt's queue of one (none before the first Program): told when its module is
    // found again, so that its history line names the version reached.
    UpgradeQueue* attemptQueue() const { return m_queue; }

signals:
    // The module at this address and MAC took the image (a success verdict), after its queue
    // ended the item.
    void moduleUpgraded(const QString& ip, const QString& mac);

public slots:
    // Before the first block cancels the attempt and keeps the window with its verdict; later
    // in an attempt it is refused; otherwise it ends everything as Exit does.
    void reject() override;

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;

private:
    void buildControls();
    void btn_BrowseClick();
    void btn_ProgramClick();
    void btn_ExitClick();
    void cancelAttempt();
    void onStatus(const QString& key, const QString& suffix);
    void onDetail(const QString& text);
    void onNote(const UpgradeNote& note);
    void onFinished(UpgradeVerdict verdict);
    void onMessage(const QString& key);
    void onRunning(bool running);
    void onImageLoaded(const UpgradeImage& image);
    void describeImage();
    void showImageInfo();
    void updateExit();
    void showStatus();
    void showLog();
    void clearAttempt();

    UpgradeEngine& m_engine;
    UpgradeQueue* m_queue = nullptr;  // the last attempt's, a child of the window
    QPair<QString, QString> m_attempt;  // the address and MAC of the upgrade under way
    // The module the device menu named, with the version it ran: kept while the fields name it.
    QPair<QString, QString> m_named;
    int m_namedVersion = 0;
    bool m_running = false;
    // The status line as the engine last reported it; shown in the language of the moment.
    struct Status {
        QString key;                     // of the language table
        QString suffix;                  // appended as it is ("50%")
        std::optional<OwnText> own;      // in place of key, for what the table does not have
        std::optional<UpgradeNote> reason;  // follows the verdict
    };
    Status m_status;
    QString m_statusText;  // as shown, so that a repeated progress report costs nothing
    UiLanguage m_statusLanguage = UiLanguage::English;
    // The log below the buttons: the engine's notes of this attempt, then the cause of a failure.
    QList<UpgradeNote> m_notes;
    QString m_detail;
    // What the file field names: read when it changes and when the window opens, and as the
    // engine served it.
    ImageLoad m_image;

    QGroupBox* grp1 = nullptr;
    QLabel* lbl_IP = nullptr;
    QLineEdit* edt_IP = nullptr;
    QLabel* lbl_MAC = nullptr;
    QLineEdit* edt_MAC = nullptr;
    QGroupBox* grp2 = nullptr;
    QLineEdit* edt_BinFileName = nullptr;
    QPushButton* btn_Browse = nullptr;
    QLineEdit* edt_ImageInfo = nullptr;  // size, hardware tag and SHA-256 of the image
    QPushButton* btn_Program = nullptr;
    QPushButton* btn_Exit = nullptr;
    QPlainTextEdit* edt_Detail = nullptr;  // the cause of a failure and what to do about it
    QLabel* lbl_Info = nullptr;
    QProgressBar* pb1 = nullptr;
    QFileDialog* dlgOpen1 = nullptr;
    QMessageBox* msg_Upgrade = nullptr;
};

}  // namespace p7
