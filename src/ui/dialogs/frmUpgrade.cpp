// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmUpgrade.h"

#include "DialogSupport.h"
#include "TextTables.h"
#include "UiLogging.h"
#include "UiText.h"
#include "Unit_AppLang.h"
#include "UpgradeEngine.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>

namespace p7 {

namespace {

constexpr int IPMaxChars = 15;
constexpr int MACMaxChars = 17;
// One filter: description *.bin, pattern *.bin.
constexpr const char* ImageFilter = "*.bin (*.bin)";

QLineEdit* makeField(QWidget* parent, const char* name, int x, int y, int width, int maxLength)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(x, y, width, 21);
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    return field;
}

QPushButton* makeButton(QWidget* parent, const char* name, int x, int y, int width, int height)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, width, height);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

Tfrm_Upgrade::Tfrm_Upgrade(UpgradeEngine& engine, const TCfgFile& settingsFile, QWidget* parent)
    : QDialog(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("frm_Upgrade"));
    SetFixedDialogFrame(this, QSize(342, 248), TitleButtons::None);
    buildControls();

    connect(&m_engine, &UpgradeEngine::statusChanged, this, &Tfrm_Upgrade::onStatus);
    connect(&m_engine, &UpgradeEngine::detailChanged, this, &Tfrm_Upgrade::onDetail);
    connect(&m_engine, &UpgradeEngine::messageRequested, this, &Tfrm_Upgrade::onMessage);
    connect(&m_engine, &UpgradeEngine::progressChanged, pb1, &QProgressBar::setValue);
    connect(&m_engine, &UpgradeEngine::runningChanged, this, &Tfrm_Upgrade::onRunning);

    m_engine.setLocalIP(QString());
    std::string error;
    const TUpgradeSettings saved = settingsFile.LoadUpgradeSettings(&error);
    if (!error.empty())
        qCWarning(lcUi, "%s", error.c_str());
    edt_IP->setText(QString::fromStdString(saved.UpgradeIP));
    edt_MAC->setText(QString::fromStdString(saved.UpgradeMAC));
    edt_BinFileName->setText(QString::fromStdString(saved.UpgradeFileName));
    applyTexts();
}

void Tfrm_Upgrade::buildControls()
{
    grp1 = new QGroupBox(this);
    grp1->setObjectName(QStringLiteral("grp1"));
    grp1->setGeometry(8, 2, 326, 72);
    lbl_IP = MakeLabel(grp1, "lbl_IP", 12, 21, 116, 17);
    edt_IP = makeField(grp1, "edt_IP", 130, 19, 184, IPMaxChars);
    lbl_MAC = MakeLabel(grp1, "lbl_MAC", 12, 46, 116, 17);
    edt_MAC = makeField(grp1, "edt_MAC", 130, 44, 184, MACMaxChars);

    grp2 = new QGroupBox(this);
    grp2->setObjectName(QStringLiteral("grp2"));
    grp2->setGeometry(8, 76, 326, 50);
    edt_BinFileName = makeField(grp2, "edt_BinFileName", 12, 20, 264, 0);
    btn_Browse = makeButton(grp2, "btn_Browse", 282, 20, 32, 21);
    btn_Browse->setText(QStringLiteral("..."));

    btn_Program = makeButton(this, "btn_Program", 62, 132, 90, 26);
    btn_Exit = makeButton(this, "btn_Exit", 190, 132, 90, 26);

    // Three lines of a failure's cause (a port that needs privilege names the command that
    // grants it); longer text scrolls and can be selected and copied.
    edt_Detail = new QPlainTextEdit(this);
    edt_Detail->setObjectName(QStringLiteral("edt_Detail"));
    edt_Detail->setReadOnly(true);
    edt_Detail->setFrameShape(QFrame::NoFrame);
    edt_Detail->document()->setDocumentMargin(2);
    const int detailHeight = 3 * edt_Detail->fontMetrics().lineSpacing() + 6;
    edt_Detail->setGeometry(8, 214 - detailHeight, 326, detailHeight);
    QPalette detail = edt_Detail->palette();
    detail.setColor(QPalette::Base, detail.color(QPalette::Window));
    detail.setColor(QPalette::Text, QColor(0x80, 0, 0));
    edt_Detail->setPalette(detail);
    edt_Detail->hide();

    // Two lines: the longer English verdicts wrap.
    lbl_Info = MakeLabel(this, "lbl_Info", 8, 215, 232, 32);
    lbl_Info->setWordWrap(true);
    lbl_Info->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pb1 = new QProgressBar(this);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->setGeometry(246, 225, 88, 16);
    pb1->setRange(0, 100);
    pb1->setValue(0);
    pb1->setTextVisible(false);

    connect(btn_Browse, &QPushButton::clicked, this, &Tfrm_Upgrade::btn_BrowseClick);
    connect(btn_Program, &QPushButton::clicked, this, &Tfrm_Upgrade::btn_ProgramClick);
    connect(btn_Exit, &QPushButton::clicked, this, &Tfrm_Upgrade::btn_ExitClick);
}

void Tfrm_Upgrade::showModal()
{
    ShowModalOrRaise(this);
}

void Tfrm_Upgrade::applyTexts()
{
    setWindowTitle(langText("lang_Upgrade_Title"));
    ApplyCaptions(this, UpgradeCaptionTexts());
    // Last: the status line shows its own text in the current language when the table has it.
    if (const QString status = lbl_Info->text(); !status.isEmpty())
        lbl_Info->setText(langText(status.toStdString()));
}

void Tfrm_Upgrade::setLocalIP(const QString& address)
{
    m_engine.setLocalIP(address);
}

QString Tfrm_Upgrade::localIP() const
{
    return m_engine.localIP();
}

void Tfrm_Upgrade::setTarget(const QString& ip, const QString& mac)
{
    edt_IP->setText(ip);
    edt_MAC->setText(mac);
}

void Tfrm_Upgrade::offerImageFile(const QString& path)
{
    const QString current = edt_BinFileName->text();
    if (current.isEmpty() || !QFileInfo(current).isFile())
        edt_BinFileName->setText(QDir::toNativeSeparators(path));
}

TUpgradeSettings Tfrm_Upgrade::settings() const
{
    return {edt_IP->text().toStdString(), edt_MAC->text().toStdString(),
            edt_BinFileName->text().toStdString()};
}

void Tfrm_Upgrade::reject()
{
    if (m_running)
        return;
    m_engine.exit();
    QDialog::reject();
}

void Tfrm_Upgrade::btn_BrowseClick()
{
    if (!dlgOpen1) {
        dlgOpen1 = new QFileDialog(this);
        dlgOpen1->setObjectName(QStringLiteral("dlgOpen1"));
        dlgOpen1->setAcceptMode(QFileDialog::AcceptOpen);
        dlgOpen1->setFileMode(QFileDialog::ExistingFile);
        dlgOpen1->setNameFilter(QString::fromLatin1(ImageFilter));
        connect(dlgOpen1, &QFileDialog::fileSelected, this,
                [this](const QString& path) { edt_BinFileName->setText(QDir::toNativeSeparators(path)); });
    }
    if (const QFileInfo current(edt_BinFileName->text()); !edt_BinFileName->text().isEmpty() && current.dir().exists())
        dlgOpen1->setDirectory(current.dir());
    dlgOpen1->open();
}

void Tfrm_Upgrade::btn_ProgramClick()
{
    m_engine.start({edt_IP->text(), edt_MAC->text(), edt_BinFileName->text()});
}

void Tfrm_Upgrade::btn_ExitClick()
{
    m_engine.exit();
    close();
}

void Tfrm_Upgrade::onStatus(const QString& key, const QString& suffix)
{
    // Every block repeats the progress status; the table lookup is done only when it changes.
    const UiLanguage language = CurrentUiLanguage();
    if (key == m_statusKey && suffix == m_statusSuffix && language == m_statusLanguage
        && lbl_Info->text() == m_statusText)
        return;
    m_statusKey = key;
    m_statusSuffix = suffix;
    m_statusLanguage = language;
    m_statusText = langText(key.toStdString()) + suffix;
    lbl_Info->setText(m_statusText);
}

void Tfrm_Upgrade::onDetail(const QString& text)
{
    edt_Detail->setPlainText(text);
    edt_Detail->setToolTip(text);
    edt_Detail->setVisible(!text.isEmpty());
}

void Tfrm_Upgrade::onMessage(const QString& key)
{
    if (!msg_Upgrade) {
        msg_Upgrade = new QMessageBox(this);
        msg_Upgrade->setObjectName(QStringLiteral("msg_Upgrade"));
        msg_Upgrade->setIcon(QMessageBox::Warning);
        msg_Upgrade->setStandardButtons(QMessageBox::Ok);
        msg_Upgrade->setTextFormat(Qt::PlainText);
    }
    msg_Upgrade->setWindowTitle(windowTitle());
    msg_Upgrade->setText(langText(key.toStdString()));
    msg_Upgrade->open();
}

void Tfrm_Upgrade::onRunning(bool running)
{
    m_running = running;
    btn_Program->setEnabled(!running);
    btn_Exit->setEnabled(!running);
}

}  // namespace p7
