// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the program's name, version, a description and the maker's contact data. The
// picture is a built-in one unless "About.jpg" in the program's files folder exists and decodes.
#pragma once

#include <QDialog>
#include <QString>

#include <filesystem>

class QFrame;
class QLabel;
class QPushButton;

namespace p7 {

inline constexpr const char* AboutPictureFileName = "About.jpg";

// A contact that names no one: empty, a fictional telephone number (555-01xx) or an address in a
// domain kept for examples (example.com, .test, .invalid…). The About box leaves such out; the
// build fills in the maker's own (P7_WEBSITE_CN/EN, P7_TELEPHONE, P7_SUPPORT_EMAIL).
bool PlaceholderContact(const QString& text);

class TFrm_About : public QDialog {
    Q_OBJECT
public:
    // filesFolder: where the program keeps its files (TConfigDirs::Files).
    explicit TFrm_About(const std::filesystem::path& filesFolder, QWidget* parent = nullptr);

    void showModal();
    // Caption and label texts in the current language; the version label keeps its text.
    void applyTexts();

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitLabels();
    void showRealContacts();
    void loadPicture(const std::filesystem::path& filesFolder);
    void lbl_About_WebsiteClick();

    QLabel* img_About = nullptr;
    QLabel* lbl_SoftName = nullptr;
    QLabel* lbl_About_version = nullptr;
    QLabel* lbl_version = nullptr;
    QLabel* lbl_Aboutl_Description = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* lbl_About_Contact = nullptr;
    QLabel* lbl_About_Website = nullptr;
    QLabel* lbl_About_Tel = nullptr;
    QLabel* lbl_About_Email = nullptr;
    QPushButton* btn_About_Yes = nullptr;
};

}  // namespace p7
