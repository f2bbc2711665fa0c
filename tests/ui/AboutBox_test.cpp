// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: its picture from "About.jpg" or the built-in one, the version text, the web
// address opened by a click, the layout and its texts in both languages.
#include "DialogTestSupport.h"
#include "UiTestSupport.h"

#include "DrawnPictures.h"
#include "GbkCodec.h"
#include "UiText.h"
#include "Unit_About.h"
#include "Unit_Version.h"
#include "UrlOpener.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace p7;
using uitest::child;

namespace {

// Tests the About box against a temporary folder and a URL opener that only records. SetUp
// installs that opener, so a click on the web address lands in m_opened and starts no browser;
// TearDown removes it again, because it holds a pointer to the fixture. A test that needs a
// picture or a language file writes it into the folder before it builds the box. Widgets are found
// by their object names, and a language switch takes two calls, SetUiLanguage and then applyTexts
// on the open box.
class AboutBox : public uitest::DialogTest {
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the opener is set and cleared
        // while the base fixture is up.
        DialogTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        SetUrlOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        SetUrlOpener({});
        DialogTest::TearDown();
    }

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    std::filesystem::path folder() const { return m_dir.path().toStdString(); }
    void clickWebsite(TFrm_About& about)
    {
        QTest::mouseClick(child<QLabel>(&about, "lbl_About_Website"), Qt::LeftButton);
    }

    QTemporaryDir m_dir;
    QList<QUrl> m_opened;
};

QByteArray jpegOf(QSize size)
{
    // Encoded in memory with Qt's JPEG writer. JPEG does not keep colours exactly, so the test
    // relies on the size, which it does keep.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

}  // namespace

TEST_F(AboutBox, PictureFromAboutJpgWhenItDecodesElseTheBuiltInOne)
{
    const QImage builtIn = BuiltInAboutPicture().toImage();
    struct Case {
        const char* name;
        QByteArray file;  // empty: no file
        QSize shown;
        bool isBuiltIn;
    };
    const Case cases[] = {
        {"missing", {}, builtIn.size(), true},
        {"valid", jpegOf(QSize(60, 40)), QSize(60, 40), false},
        {"undecodable", QByteArray("\xFF\xD8\xFF\xE0 this is not a picture"), builtIn.size(), true},
        {"empty", QByteArray(""), builtIn.size(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder, so the file of the row before has to go first, or "missing"
        // and the like would depend on the order of the rows.
        QFile::remove(m_dir.filePath("About.jpg"));
        // Tests for null, not for empty: {} is a null array and writes no file, while
        // QByteArray("") is empty but not null and writes a file of zero bytes. Those are two
        // different cases in the table.
        if (!c.file.isNull())
            writeFile("About.jpg", c.file);
        TFrm_About about(folder());
        auto* picture = child<QLabel>(&about, "img_About");
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixmap().size(), c.shown);
        EXPECT_EQ(picture->geometry(), QRect(QPoint(48, 32), c.shown));  // sized to its content
        // Compares pixels, and in both directions: the valid file must not show the built-in
        // picture, the other rows must.
        EXPECT_EQ(picture->pixmap().toImage() == builtIn, c.isBuiltIn);
    }
}

TEST_F(AboutBox, VersionTextStaysThroughLanguageSwitches)
{
    TFrm_About about(folder());
    const QString version = QString::fromStdString(GetVersionText());
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(version).hasMatch()) << version.toStdString();
    auto* label = child<QLabel>(&about, "lbl_version");
    EXPECT_EQ(label->text(), " V" + version);
    SetUiLanguage(UiLanguage::Chinese);
    about.applyTexts();
    // The number is not a language text, so applyTexts must leave this label alone.
    EXPECT_EQ(label->text(), " V" + version);
}

TEST_F(AboutBox, ClickOnTheWebAddressOpensItInTheCurrentLanguage)
{
    TFrm_About about(folder());
    // Has to return while the box is still open, since the clicks come after it.
    about.showModal();
    const QString english = langText("lang_About_Website");
    clickWebsite(about);
    SetUiLanguage(UiLanguage::Chinese);
    about.applyTexts();
    const QString chinese = langText("lang_About_Website");
    // If both languages had the same address, the recorded list could not show which language each
    // click used.
    ASSERT_NE(english, chinese);
    clickWebsite(about);
    EXPECT_EQ(m_opened, (QList<QUrl>{QUrl(english), QUrl(chinese)}));
    EXPECT_EQ(child<QLabel>(&about, "lbl_About_Website")->cursor().shape(), Qt::PointingHandCursor);

    // the button closes the box; it is only hidden
    QTest::mouseClick(child<QPushButton>(&about, "btn_About_Yes"), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(AboutBox, LanguageFileTextsAreShownAsTheyStandAndOnlyWebAddressesOpen)
{
    // A language file may put anything on the labels: "&" is shown, and a click on an address
    // that is not http or https opens nothing (it could name a program).
    FreeAppLang();
    // Each line is key, Chinese text and English text, separated by bars. The Chinese name is
    // converted to GBK, the encoding of the language file.
    const std::string lines = "lang_About_SoftName|" + *Utf8ToGbk("名称：A&B") + "|Name: A&B\r\n"
                              "lang_About_Website|/usr/bin/xterm|file:///etc/passwd\r\n";
    writeFile("P7Lang.txt", QByteArray::fromStdString(lines));
    InitAppLang(folder());
    TFrm_About about(folder());
    for (UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        SetUiLanguage(language);
        about.applyTexts();
        EXPECT_EQ(child<QLabel>(&about, "lbl_SoftName")->text(),
                  language == UiLanguage::English ? "Name: A&B" : QString::fromUtf8("名称：A&B"));
        EXPECT_EQ(child<QLabel>(&about, "lbl_SoftName")->textFormat(), Qt::PlainText);
        clickWebsite(about);
    }
    EXPECT_TRUE(m_opened.isEmpty());
    // a bare host name is a web address
    child<QLabel>(&about, "lbl_About_Website")->setText("www.example.org");
    clickWebsite(about);
    EXPECT_EQ(m_opened, QList<QUrl>{QUrl("http://www.example.org")});
}

TEST_F(AboutBox, LayoutAndTextsInBothLanguages)
{
    TFrm_About about(folder());
    EXPECT_EQ(about.size(), QSize(473, 215));
    // Equal minimum and maximum sizes mean the user cannot resize the box.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_TRUE(about.windowFlags() & Qt::WindowCloseButtonHint);
    // The hint combines the minimize and maximize bits, so this is false only if neither is set.
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(child<QWidget>(&about, "lbl_Aboutl_Description")->geometry(), QRect(170, 71, 265, 73));
    EXPECT_EQ(child<QWidget>(&about, "btn_About_Yes")->geometry(), QRect(307, 171, 111, 25));
    struct Case {
        UiLanguage language;
        const char* title;
        const char* ok;
    };
    for (const Case& c : {Case{UiLanguage::Chinese, "关于", "确 认"}, Case{UiLanguage::English, "About", "OK"}}) {
        SCOPED_TRACE(c.title);
        SetUiLanguage(c.language);
        about.applyTexts();
        EXPECT_EQ(about.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(child<QPushButton>(&about, "btn_About_Yes")->text(), QString::fromUtf8(c.ok));
        EXPECT_EQ(child<QLabel>(&about, "lbl_About_Website")->text(), langText("lang_About_Website"));
        // Each row names widgets that stand side by side. The button is in two rows because it has
        // to stay clear of the texts of both.
        const QStringList rows[] = {
            {"img_About", "lbl_SoftName"},
            {"lbl_About_version", "lbl_version"},
            {"lbl_Aboutl_Description"},
            {"lbl_About_Contact", "lbl_About_Website", "btn_About_Yes"},
            {"lbl_About_Tel", "lbl_About_Email", "btn_About_Yes"},
        };
        for (const QStringList& row : rows) {
            // Repeated for each language after applyTexts, because texts of different length can
            // fit in one language and not in the other.
            uitest::expectTextsFit(&about, row);
            uitest::expectNoOverlaps(&about, row);
        }
    }
}

// The contacts are the maker's: an example's (the build's defaults) are left out, the maker's
// own (a build's values or a language file's) shown.
TEST_F(AboutBox, PlaceholderContactsAreLeftOutAndRealOnesShown)
{
    for (const char* placeholder : {"https://www.example.com/en/", "support@example.com", "+1-555-0100", "",
                                    "http://help.example.org", "tech@modules.test", "+86 555-0142"})
        EXPECT_TRUE(PlaceholderContact(QString::fromUtf8(placeholder))) << placeholder;
    for (const char* real : {"https://www.maker.cn/", "support@maker.cn", "+86 21 5555 0100", "400-820-1234"})
        EXPECT_FALSE(PlaceholderContact(QString::fromUtf8(real))) << real;

    FreeAppLang();
    writeFile("P7Lang.txt", "lang_About_Website|https://www.example.com/zh/|https://www.example.com/en/\r\n"
                            "lang_About_Tel|+1-555-0100|+1-555-0100\r\n"
                            "lang_About_Email|support@example.com|support@example.com\r\n");
    InitAppLang(folder());
    {
        TFrm_About about(folder());
        about.show();
        for (const char* name : {"lbl_About_Contact", "lbl_About_Website", "lbl_About_Tel", "lbl_About_Email"})
            EXPECT_FALSE(child<QLabel>(&about, name)->isVisible()) << name;
    }
    FreeAppLang();
    writeFile("P7Lang.txt", "lang_About_Website|https://www.maker.cn/|https://www.maker.com/\r\n"
                            "lang_About_Tel|400-820-1234|+86 400-820-1234\r\n"
                            "lang_About_Email|support@maker.cn|support@maker.cn\r\n");
    InitAppLang(folder());
    TFrm_About about(folder());
    about.show();
    for (const char* name : {"lbl_About_Contact", "lbl_About_Website", "lbl_About_Tel", "lbl_About_Email"})
        EXPECT_TRUE(child<QLabel>(&about, name)->isVisible()) << name;
    EXPECT_EQ(child<QLabel>(&about, "lbl_About_Tel")->text(), "+86 400-820-1234");
}
