// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit_About.h"

#include "DialogSupport.h"
#include "DrawnPictures.h"
#include "TextTables.h"
#include "UiText.h"
#include "UrlOpener.h"
#include "Unit_Version.h"

#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace p7 {

namespace {

// The text of the web-address label as an address a browser may open: only http and https, so
// that a language file cannot make the click start a program or open a local file.
QUrl webAddress(const QString& text)
{
    // fromUserInput() completes a bare host name with http. One that starts with "ftp." gets ftp
    // instead and is refused by the scheme test.
    const QUrl url = QUrl::fromUserInput(text.trimmed());
    const QString scheme = url.scheme().toLower();
    // An empty label gives an invalid URL, so it ends here too and the click does nothing.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return url;
}

}  // namespace

bool PlaceholderContact(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    // The telephone numbers set aside for fiction (555-0100 to 555-0199).
    static const QRegularExpression fictionalPhone(QStringLiteral("(^|[^0-9])555[- .]?01[0-9]{2}\\b"));
    if (fictionalPhone.match(t).hasMatch())
        return true;
    // The domains set aside for examples and tests, in a web or mail address.
    const int at = t.lastIndexOf('@');
    const QString host = (at >= 0 ? QUrl(QStringLiteral("mailto://") + t.mid(at + 1)) : QUrl::fromUserInput(t))
                             .host().toLower();
    for (const char* reserved : {"example.com", "example.net", "example.org", "example", "invalid", "test",
                                 "localhost"})
        if (host == QLatin1String(reserved) || host.endsWith(QLatin1Char('.') + QLatin1String(reserved)))
            return true;
    return false;
}

TFrm_About::TFrm_About(const std::filesystem::path& filesFolder, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_About"));
    // The controls below are placed by fixed coordinates for this size; there is no layout to move
    // them.
    SetFixedDialogFrame(this, QSize(473, 215), TitleButtons::CloseOnly);

    img_About = new QLabel(this);
    img_About->setObjectName(QStringLiteral("img_About"));
    img_About->move(48, 32);

    lbl_SoftName = MakeLabel(this, "lbl_SoftName", 170, 31, 247, 13);
    lbl_About_version = MakeLabel(this, "lbl_About_version", 170, 51, 41, 13);
    lbl_version = MakeLabel(this, "lbl_version", 212, 51, 157, 13);
    lbl_Aboutl_Description = MakeLabel(this, "lbl_Aboutl_Description", 170, 71, 265, 73);
    // The description wraps inside its fixed 265 by 73 box; fitLabels() leaves it alone.
    lbl_Aboutl_Description->setWordWrap(true);
    lbl_Aboutl_Description->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(25, 147, 409, 2);

    lbl_About_Contact = MakeLabel(this, "lbl_About_Contact", 39, 168, 73, 13);
    lbl_About_Website = MakeLabel(this, "lbl_About_Website", 106, 167, 121, 13);
    QFont link = lbl_About_Website->font();
    link.setUnderline(true);
    lbl_About_Website->setFont(link);
    QPalette blue = lbl_About_Website->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lbl_About_Website->setPalette(blue);
    lbl_About_Website->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal. The underline, colour and cursor only make it look like a
    // link; eventFilter() does the work.
    lbl_About_Website->installEventFilter(this);
    lbl_About_Tel = MakeLabel(this, "lbl_About_Tel", 39, 182, 82, 13);
    lbl_About_Email = MakeLabel(this, "lbl_About_Email", 124, 182, 121, 13);

    btn_About_Yes = new QPushButton(this);
    btn_About_Yes->setObjectName(QStringLiteral("btn_About_Yes"));
    btn_About_Yes->setGeometry(307, 171, 111, 25);
    btn_About_Yes->setDefault(true);
    connect(btn_About_Yes, &QPushButton::clicked, this, &QDialog::accept);

    applyTexts();
    // Set once, since the version is the same in every language.
    lbl_version->setText(QStringLiteral(" V") + QString::fromStdString(GetVersionText()));
    loadPicture(filesFolder);
}

void TFrm_About::showModal()
{
    ShowModalOrRaise(this);
}

void TFrm_About::applyTexts()
{
    setWindowTitle(langText("lang_About_Title"));
    ApplyCaptions(this, AboutCaptionTexts());
    showRealContacts();
    fitLabels();
}

void TFrm_About::showRealContacts()
{
    // A build whose maker filled in no contact shows none rather than an example's.
    bool any = false;
    for (QLabel* contact : {lbl_About_Website, lbl_About_Tel, lbl_About_Email}) {
        const bool real = !PlaceholderContact(contact->text());
        contact->setVisible(real);
        any = any || real;
    }
    lbl_About_Contact->setVisible(any);
}

// Works along each row from left to right: fit the caption, move the value behind it, then fit the
// value. The order matters because the room left for the value depends on its new x.
void TFrm_About::fitLabels()
{
    // The layout's widths are those of its own font; a text that needs more room gets it, up to
    // the next control on its row, so no address or label is cut.
    const auto fit = [](QLabel* label, int designWidth, int rightLimit) {
        const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2;
        // The inner max keeps the upper bound from falling below designWidth, which std::clamp
        // requires. For the contact label at x 39 the upper bound is 300 - 39 = 261, so a text
        // needing 100 gets 100.
        label->resize(std::clamp(needed, designWidth, std::max(designWidth, rightLimit - label->x())),
                      label->height());
    };
    fit(lbl_About_version, 41, 300);
    // right() is the last pixel inside the label, so + 2 leaves one pixel free. At 41 wide the
    // caption ends at 210 and the value stays at 212; at 60 wide it ends at 229 and the value
    // moves to 231.
    lbl_version->move(std::max(212, lbl_About_version->geometry().right() + 2), lbl_version->y());
    fit(lbl_About_Contact, 73, 300);
    lbl_About_Website->move(std::max(106, lbl_About_Contact->geometry().right() + 2), lbl_About_Website->y());
    // The limit is 6 pixels short of the button: 307 - 6 = 301.
    fit(lbl_About_Website, 121, btn_About_Yes->x() - 6);
    fit(lbl_About_Tel, 82, 300);
    lbl_About_Email->move(std::max(124, lbl_About_Tel->geometry().right() + 2), lbl_About_Email->y());
    fit(lbl_About_Email, 121, btn_About_Yes->x() - 6);
}

void TFrm_About::loadPicture(const std::filesystem::path& filesFolder)
{
    QPixmap picture = BuiltInAboutPicture();
    const std::filesystem::path file = filesFolder / AboutPictureFileName;
    QImageReader reader(QFile::decodeName(file.string().c_str()));
    // The format is taken from the file's content, so a PNG stored under the .jpg name decodes as
    // well.
    reader.setDecideFormatFromContent(true);
    // A file that is missing or does not decode leaves the built-in picture.
    if (const QImage image = reader.read(); !image.isNull())
        picture = QPixmap::fromImage(image);
    img_About->setPixmap(picture);
    // The picture is not scaled. It starts at x 48 and the texts at x 170, so one wider than 122
    // pixels runs underneath them.
    img_About->resize(picture.size());
}

// Acts on the release, not the press, and only if the pointer is still over the label, so dragging
// off it cancels the click. The event type is tested first because the casts to QMouseEvent are
// valid only after that.
bool TFrm_About::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbl_About_Website && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && lbl_About_Website->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        lbl_About_WebsiteClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrm_About::lbl_About_WebsiteClick()
{
    // An address that webAddress() refuses comes back empty and is ignored without a message.
    if (const QUrl url = webAddress(lbl_About_Website->text()); !url.isEmpty())
        OpenUrl(url);
}

bool TFrm_About::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
