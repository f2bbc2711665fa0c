// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmUpgrade.h"

#include "DialogSupport.h"
#include "TextTables.h"
#include "UiLogging.h"
#include "UiText.h"
#include "Unit_AppLang.h"
#include "UpgradeEngine.h"
#include "UpgradeQueue.h"

#include <QEvent>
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

#include <algorithm>

namespace p7 {

namespace {

// Puts a dialog over an upgrade engine: the engine does the work and reports through signals, and
// the slots here store each report before redrawing from the stored copy. Status, notes, detail
// and image description are kept as data rather than finished text, so a change of language can
// rebuild the visible lines. A click on Program hands the field texts to the engine; the running,
// status and finished signals then drive the buttons, the status line and the history record.
// Controls must exist before the signals are connected, and the running flag must be current
// before the Exit button is refreshed.
constexpr int IPMaxChars = 15;
// Six pairs of hex digits with five separators make 12 + 5 = 17 characters; the IP limit is
// likewise four groups of three digits and three dots, 12 + 3 = 15.
constexpr int MACMaxChars = 17;
// One filter: description *.bin, pattern *.bin.
constexpr const char* ImageFilter = "*.bin (*.bin)";

// The parent owns the field. A maxLength of 0 sets no limit of its own and leaves Qt's default,
// which the file path and the image line rely on.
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
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in a text field
    // could press one of them; here a button must be pressed deliberately.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The engine is held by reference and not owned, so it must outlive the window.
Tfrm_Upgrade::Tfrm_Upgrade(UpgradeEngine& engine, const TCfgFile& settingsFile, QWidget* parent)
    : QDialog(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("frm_Upgrade"));
    SetFixedDialogFrame(this, QSize(342, 248), TitleButtons::None);
    // Must come before the connections: pb1 is a receiver below, and the slots write to the
    // controls without checking them for null.
    buildControls();

    connect(&m_engine, &UpgradeEngine::statusChanged, this, &Tfrm_Upgrade::onStatus);
    connect(&m_engine, &UpgradeEngine::detailChanged, this, &Tfrm_Upgrade::onDetail);
    connect(&m_engine, &UpgradeEngine::messageRequested, this, &Tfrm_Upgrade::onMessage);
    connect(&m_engine, &UpgradeEngine::progressChanged, pb1, &QProgressBar::setValue);
    connect(&m_engine, &UpgradeEngine::runningChanged, this, &Tfrm_Upgrade::onRunning);
    connect(&m_engine, &UpgradeEngine::cancellableChanged, this, &Tfrm_Upgrade::updateExit);
    connect(&m_engine, &UpgradeEngine::noted, this, &Tfrm_Upgrade::onNote);
    connect(&m_engine, &UpgradeEngine::finished, this, &Tfrm_Upgrade::onFinished);

    m_engine.setLocalIP(QString());
    std::string error;
    // A load error is only logged; the fields are filled from whatever settings came back with it.
    const TUpgradeSettings saved = settingsFile.LoadUpgradeSettings(&error);
    if (!error.empty())
        qCWarning(lcUi, "%s", error.c_str());
    edt_IP->setText(QString::fromStdString(saved.UpgradeIP));
    edt_MAC->setText(QString::fromStdString(saved.UpgradeMAC));
    edt_BinFileName->setText(QString::fromStdString(saved.UpgradeFileName));
    // Read when the window opens, not at the program's start.
    connect(edt_BinFileName, &QLineEdit::textChanged, this, &Tfrm_Upgrade::describeImage);
    connect(&m_engine, &UpgradeEngine::imageLoaded, this, &Tfrm_Upgrade::onImageLoaded);
    // Last, because it redraws from the stored state and needs every control in place. It also
    // gives the image line its first content, as the file name was set before its change signal
    // was connected.
    applyTexts();
}

// Positions are absolute pixels inside the fixed 342 x 248 frame, so a control that grows must be
// checked against its neighbours by hand.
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
    grp2->setGeometry(8, 76, 326, 66);
    edt_BinFileName = makeField(grp2, "edt_BinFileName", 12, 20, 264, 0);
    btn_Browse = makeButton(grp2, "btn_Browse", 282, 20, 32, 21);
    btn_Browse->setText(QStringLiteral("..."));
    // Read-only but selectable: the digest is longer than the line and is copied to be compared.
    edt_ImageInfo = makeField(grp2, "edt_ImageInfo", 12, 0, 302, 0);
    // makeField() always gives a height of 21; this line is set to 19 so that it ends at 43 + 19 =
    // 62, inside the group's 66.
    edt_ImageInfo->setGeometry(12, 43, 302, 19);
    edt_ImageInfo->setReadOnly(true);
    edt_ImageInfo->setFrame(false);
    QPalette info = edt_ImageInfo->palette();
    info.setColor(QPalette::Base, info.color(QPalette::Window));
    edt_ImageInfo->setPalette(info);

    btn_Program = makeButton(this, "btn_Program", 62, 148, 90, 26);
    btn_Exit = makeButton(this, "btn_Exit", 190, 148, 90, 26);

    // Up to three lines of a failure's cause, as room allows (a port that needs privilege names
    // the command that grants it); longer text scrolls and can be selected and copied.
    edt_Detail = new QPlainTextEdit(this);
    edt_Detail->setObjectName(QStringLiteral("edt_Detail"));
    edt_Detail->setReadOnly(true);
    edt_Detail->setFrameShape(QFrame::NoFrame);
    edt_Detail->document()->setDocumentMargin(2);
    // The buttons end at 148 + 26 = 174 and the status line starts at 215, so the log may use 176
    // to 214, 38 pixels at most. A line spacing of 10 gives 36 and is used as it is; 14 gives 48
    // and is cut to 38. The lower edge stays at 214 either way.
    const int detailHeight = std::min(3 * edt_Detail->fontMetrics().lineSpacing() + 6, 214 - 176);
    edt_Detail->setGeometry(8, 214 - detailHeight, 326, detailHeight);
    QPalette detail = edt_Detail->palette();
    detail.setColor(QPalette::Base, detail.color(QPalette::Window));
    detail.setColor(QPalette::Text, QColor(0x80, 0, 0));
    edt_Detail->setPalette(detail);
    edt_Detail->hide();

    // Two lines: the longer English verdicts wrap.
    lbl_Info = MakeLabel(this, "lbl_Info", 8, 215, 232, 32);
    lbl_Info->setWordWrap(true);
    lbl_Info->setTextFormat(Qt::PlainText);  // a module's error text is shown as it came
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
    // Calling this while the window is open only raises it, so a verdict still on show is not
    // wiped; a running attempt keeps its state even if the window was hidden.
    if (!isVisible() && !m_running) {
        clearAttempt();
        describeImage();  // the file may have changed since
    }
    ShowModalOrRaise(this);
}

// Runs on each change of the file field, typed characters included, and at each opening. An empty
// path gives an empty ImageLoad, which showImageInfo() shows as a blank line rather than an error.
void Tfrm_Upgrade::describeImage()
{
    const QString path = edt_BinFileName->text();
    m_image = path.isEmpty() ? ImageLoad{} : loadUpgradeImage(path);
    if (m_image.image)
        m_image.image->bytes.clear();  // the line needs what identifies it, not the firmware
    showImageInfo();
}

void Tfrm_Upgrade::onImageLoaded(const UpgradeImage& image)
{
    // What the attempt serves, read at its start: the line shows that one.
    m_image = {};
    // The whole record was reset first, so an error or note from an earlier description cannot
    // remain beside this image. Clearing the bytes touches only this copy, not the engine's image.
    m_image.image = image;
    m_image.image->bytes.clear();
    showImageInfo();
}

void Tfrm_Upgrade::showImageInfo()
{
    const bool chinese = CurrentUiLanguage() == UiLanguage::Chinese;
    const bool described = m_image.image || m_image.note || !m_image.error.isEmpty();
    const QString text = described ? imageLoadText(m_image, chinese) : QString();
    edt_ImageInfo->setText(text);
    // Setting the text leaves the cursor at its end, which would scroll a long line to its tail;
    // moving it to 0 shows the beginning.
    edt_ImageInfo->setCursorPosition(0);
    edt_ImageInfo->setToolTip(text);
    edt_ImageInfo->setAccessibleName(ownText(OwnText::UpgradeImageInfoName));
    edt_ImageInfo->setAccessibleDescription(text);
    // A file that cannot be served in the colour of the failure detail.
    QPalette palette = edt_ImageInfo->palette();
    // Dark red needs something to describe and no image. The normal colour is taken from edt_IP
    // because this field's own palette may still hold the red of an earlier file.
    palette.setColor(QPalette::Text, m_image.image || !described ? edt_IP->palette().color(QPalette::Text)
                                                                 : QColor(0x80, 0, 0));
    edt_ImageInfo->setPalette(palette);
}

// Empties the stored state first and redraws after, since showStatus() and showLog() draw only
// from the members. The target and file fields are left alone.
void Tfrm_Upgrade::clearAttempt()
{
    m_status = {};
    m_notes.clear();
    m_detail.clear();
    showStatus();
    showLog();
    pb1->setValue(0);
}

void Tfrm_Upgrade::applyTexts()
{
    setWindowTitle(langText("lang_Upgrade_Title"));
    ApplyCaptions(this, UpgradeCaptionTexts());
    // Last: the status line, from what the engine reported, in the language of now. A text put
    // on the label some other way is turned by the table when it has it, and kept otherwise.
    if (lbl_Info->text() != m_statusText)
        m_status = {lbl_Info->text(), {}, std::nullopt, std::nullopt};
    // Runs after the captions have been applied, so the engine's status has the last word on the
    // label.
    showStatus();
    showLog();
    showImageInfo();
    updateExit();
}

void Tfrm_Upgrade::setLocalIP(const QString& address)
{
    m_engine.setLocalIP(address);
}

QString Tfrm_Upgrade::localIP() const
{
    return m_engine.localIP();
}

void Tfrm_Upgrade::setTarget(const QString& ip, const QString& mac, int version)
{
    edt_IP->setText(ip);
    edt_MAC->setText(mac);
    m_named = {ip, mac};
    m_namedVersion = version;
}

void Tfrm_Upgrade::offerImageFile(const QString& path)
{
    const QString current = edt_BinFileName->text();
    // A path that names a folder or a missing file is replaced as well. Setting the text also
    // triggers describeImage() through the change signal.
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
    if (m_running) {
        cancelAttempt();  // refused once blocks flow: the window stays
        return;
    }
    m_engine.exit();
    QDialog::reject();
}

void Tfrm_Upgrade::btn_BrowseClick()
{
    // Created on first use and kept, so the selection signal is connected only once and one choice
    // sets the field once.
    if (!dlgOpen1) {
        dlgOpen1 = new QFileDialog(this);
        dlgOpen1->setObjectName(QStringLiteral("dlgOpen1"));
        dlgOpen1->setAcceptMode(QFileDialog::AcceptOpen);
        dlgOpen1->setFileMode(QFileDialog::ExistingFile);
        dlgOpen1->setNameFilter(QString::fromLatin1(ImageFilter));
        connect(dlgOpen1, &QFileDialog::fileSelected, this,
                [this](const QString& path) { edt_BinFileName->setText(QDir::toNativeSeparators(path)); });
    }
    // An empty path would resolve to the working directory, hence the separate test. If the folder
    // is gone, the dialog keeps the one it had.
    if (const QFileInfo current(edt_BinFileName->text()); !edt_BinFileName->text().isEmpty() && current.dir().exists())
        dlgOpen1->setDirectory(current.dir());
    dlgOpen1->open();
}

void Tfrm_Upgrade::btn_ProgramClick()
{
    m_attempt = {edt_IP->text().trimmed(), edt_MAC->text()};
    // An upgrade of one module is a queue of one, as several are: its history line and its
    // outcome come from there. The last attempt's queue goes first (a line still waiting for
    // the module's new version is written then).
    delete m_queue;
    Module target;
    target.ip = m_attempt.first;
    target.mac = MacAddress::parse(m_attempt.second.toStdString()).value_or(MacAddress());
    target.version = m_attempt == m_named ? m_namedVersion : 0;
    m_queue = new UpgradeQueue(target, {edt_IP->text(), edt_MAC->text(), edt_BinFileName->text()}, m_engine, this);
    m_queue->setAwaitVersions(true);
    const auto attempt = m_attempt;
    connect(m_queue, &BatchSource::itemFinished, this, [this, attempt](int index) {
        if (m_queue->items()[std::size_t(index)].outcome == BatchOutcome::Done && !attempt.first.isEmpty())
            emit moduleUpgraded(attempt.first, attempt.second);
    });
    m_queue->startNow();
}

void Tfrm_Upgrade::cancelAttempt()
{
    if (m_queue)
        m_queue->cancel();
    else
        m_engine.cancel();
}

void Tfrm_Upgrade::btn_ExitClick()
{
    if (m_running) {
        cancelAttempt();
        return;
    }
    m_engine.exit();
    close();
}

void Tfrm_Upgrade::onStatus(const QString& key, const QString& suffix)
{
    // Every block repeats the progress report: the table is asked only when the status changes.
    if (key == m_status.key && suffix == m_status.suffix && !m_status.own && !m_status.reason &&
        CurrentUiLanguage() == m_statusLanguage && lbl_Info->text() == m_statusText)
        return;
    // Drops the window's own text and the reason too: a new report from the engine replaces an
    // earlier verdict completely.
    m_status = {key, suffix, std::nullopt, std::nullopt};
    showStatus();
}

void Tfrm_Upgrade::onFinished(UpgradeVerdict verdict)
{
    m_attempt = {};
    if (verdict == UpgradeVerdict::Cancelled)
        m_status = {{}, {}, OwnText::UpgradeCancelled, std::nullopt};
    // Not a success: the verdict line is the reason alone, naming the module served.
    if (verdict == UpgradeVerdict::ServedOther)
        m_status = {};
    m_status.reason = m_engine.verdictReason();
    showStatus();
}

// Builds the line from m_status: the window's own text wins, then the table text with its suffix,
// else nothing. With a suffix of "50%" the result is the table text followed directly by 50%. The
// language used is stored so that onStatus() notices a change and redraws.
void Tfrm_Upgrade::showStatus()
{
    m_statusLanguage = CurrentUiLanguage();
    const bool chinese = m_statusLanguage == UiLanguage::Chinese;
    QString text = m_status.own ? ownText(*m_status.own)
                   : m_status.key.isEmpty() ? QString()
                                            : langText(m_status.key.toStdString()) + m_status.suffix;
    if (m_status.reason)
        text += QLatin1Char(' ') + upgradeReasonText(*m_status.reason, chinese);
    // The label is compared as well as the stored text, because applying the captions can change
    // the label behind m_statusText.
    if (text == m_statusText && lbl_Info->text() == text)
        return;
    m_statusText = text;
    lbl_Info->setText(text);
    lbl_Info->setToolTip(m_status.reason ? text : QString());
}

// Holds one text at a time: a new detail replaces the old, and an empty one removes its line,
// whereas notes accumulate.
void Tfrm_Upgrade::onDetail(const QString& text)
{
    m_detail = text;
    showLog();
}

void Tfrm_Upgrade::onNote(const UpgradeNote& note)
{
    m_notes.append(note);
    showLog();
}

// Rebuilds the whole box each time, notes in order of arrival and the detail last; two notes and a
// one-line detail give three lines. With no text the box is hidden.
void Tfrm_Upgrade::showLog()
{
    const bool chinese = CurrentUiLanguage() == UiLanguage::Chinese;
    QStringList lines;
    for (const UpgradeNote& note : std::as_const(m_notes))
        lines << upgradeNoteText(note, chinese);
    if (!m_detail.isEmpty())
        lines << m_detail;
    const QString text = lines.join(QLatin1Char('\n'));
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
    // Set at each message, since the box is kept and the language may have changed since it was
    // made.
    msg_Upgrade->setWindowTitle(windowTitle());
    msg_Upgrade->setText(langText(key.toStdString()));
    msg_Upgrade->open();
}

void Tfrm_Upgrade::onRunning(bool running)
{
    m_running = running;
    if (running) {
        // Only the notes go here; m_detail changes through onDetail() and clearAttempt() alone.
        m_notes.clear();  // a new attempt
        showLog();
    }
    btn_Program->setEnabled(!running);
    updateExit();
}

// Exit cancels while the module has received nothing; once blocks flow it waits for the
// verdict, and its hint says why.
void Tfrm_Upgrade::updateExit()
{
    // Exit has three states: idle is enabled without a hint, a cancellable attempt is enabled with
    // one, and a later stage is disabled with another. It must be called again whenever either
    // input changes, which onRunning() and the engine's cancellable signal do.
    const bool cancels = m_running && m_engine.cancellable();
    btn_Exit->setEnabled(!m_running || cancels);
    const QString hint = !m_running ? QString()
                         : cancels  ? ownText(OwnText::UpgradeExitCancels)
                                    : ownText(OwnText::UpgradeExitWhileWriting);
    btn_Exit->setToolTip(hint);
    btn_Exit->setAccessibleDescription(hint);
}

bool Tfrm_Upgrade::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
