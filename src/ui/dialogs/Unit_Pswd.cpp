// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit_Pswd.h"

#include "DialogSupport.h"
#include "DrawnPictures.h"
#include "FreshTexts.h"
#include "HoverHelp.h"
#include "TextTables.h"
#include "UiText.h"
#include "Unit_Public.h"

#include <QEvent>
#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QValidator>

#include <algorithm>

namespace p7 {

namespace {

// Asks for a module login and reports it by signal in one of two ways. login_ is the default
// login; the fields are a draft that is read only on OK. With no modules in rejected_, or with the
// box ticked, OK replaces login_ and emits loginChosen(). Otherwise it emits moduleLoginChosen()
// for those modules and leaves login_ alone. rejected_ stays set between openings, so
// setRejectedModules() has to be called, with an empty list for the default login, before the
// dialog is opened for another purpose.
constexpr int LoginMaxChars = 5;
// The login fields of the commands are 6 bytes: a longer GBK text would be cut, possibly in the
// middle of a character, and the module would never accept it.
constexpr int LoginMaxBytes = 6;
constexpr const char* LoginHint = "输入位数不能超过6字节";

// The layout (client 322 x 145), and the message above the fields.
constexpr int DialogWidth = 322;
constexpr int DialogHeight = 145;
constexpr int BandHeight = 89;
constexpr int SymbolTop = 32;
constexpr int FieldTop = 35;
constexpr int ButtonTop = 103;
constexpr int MessageWidth = 306;
constexpr int MessageHeight = 22;
constexpr int CheckLeft = 67;
constexpr int CheckTop = 62;
constexpr int CheckWidth = 240;

// Refuses a text that has no GBK form or needs more bytes than the login field holds.
class LoginFieldValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        const auto gbk = toGbk(input);
        // Invalid, unlike Intermediate, makes the line edit drop the input at once. GBK takes one
        // byte for an ASCII character and two for a Chinese one: five letters make 5 bytes and
        // three Chinese characters 6, both accepted, while four Chinese characters make 8 and are
        // refused.
        return gbk && gbk->size() <= static_cast<std::size_t>(LoginMaxBytes) ? Acceptable : Invalid;
    }
};

// A password field shows one "*" per character.
class StarPasswordStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Only the masking character is replaced; all other hints come from the underlying style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QLineEdit* makeLoginField(QWidget* parent, const char* name, int x, QValidator* validator)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(x, 35, 85, 21);
    field->setMaxLength(LoginMaxChars);
    field->setValidator(validator);
    return field;
}

QLabel* makeSymbol(QWidget* parent, const char* name, int x, const QPixmap& picture)
{
    auto* symbol = new QLabel(parent);
    symbol->setObjectName(QString::fromLatin1(name));
    symbol->setGeometry(x, 32, 24, 24);
    symbol->setPixmap(picture);
    return symbol;
}

QPushButton* makeButton(QWidget* parent, const char* name, int x, const QPixmap& glyph)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, 103, 85, 30);
    button->setIcon(QIcon(glyph));
    button->setIconSize(glyph.size());
    return button;
}

}  // namespace

TFrm_Pswd::TFrm_Pswd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_Pswd"));
    SetFixedDialogFrame(this, QSize(322, 145), TitleButtons::None);

    img3 = new QLabel(this);
    img3->setObjectName(QStringLiteral("img3"));
    img3->setGeometry(0, 0, 322, 89);
    QPalette white = img3->palette();
    white.setColor(QPalette::Window, Qt::white);
    img3->setPalette(white);
    img3->setAutoFillBackground(true);

    img1 = makeSymbol(this, "img1", 27, PersonSymbol());
    img2 = makeSymbol(this, "img2", 171, KeySymbol());

    auto* validator = new LoginFieldValidator(this);
    edt_UsrName = makeLoginField(this, "edt_UsrName", 67, validator);
    edt_Paswd = makeLoginField(this, "edt_Paswd", 211, validator);
    edt_Paswd->setEchoMode(QLineEdit::Password);
    auto* stars = new StarPasswordStyle();
    stars->setParent(this);
    edt_Paswd->setStyle(stars);
    // The two fields' help follows the program's hover-help switch.
    for (QLineEdit* edit : {edt_UsrName, edt_Paswd})
        SetHoverHelpText(edit, QString::fromUtf8(LoginHint));

    btn_OK = makeButton(this, "btn_OK", 59, OkGlyph());
    btn_Cancel = makeButton(this, "btn_Cancel", 179, CancelGlyph());
    btn_OK->setDefault(true);
    connect(btn_OK, &QPushButton::clicked, this, &TFrm_Pswd::btn_OKClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &TFrm_Pswd::btn_CancelClick);

    // Shown only when the dialog was opened by modules that refused the login.
    lbl_PswdModule = new QLabel(this);
    lbl_PswdModule->setObjectName(QStringLiteral("lbl_PswdModule"));
    lbl_PswdModule->setGeometry(8, 6, 306, 22);
    lbl_PswdModule->setTextFormat(Qt::PlainText);
    lbl_PswdModule->setWordWrap(true);
    lbl_PswdModule->setAlignment(Qt::AlignCenter);
    chk_PswdDefault = new QCheckBox(this);
    chk_PswdDefault->setObjectName(QStringLiteral("chk_PswdDefault"));
    chk_PswdDefault->setGeometry(67, 62, 240, 22);
    setTabOrder(edt_Paswd, chk_PswdDefault);
    setRejectedModules({});

    FillLoginFields();
    applyTexts();
}

void TFrm_Pswd::setRejectedModules(const std::vector<Module>& modules)
{
    rejected_ = modules;
    // The tick never carries over: making a login the default has to be chosen anew for each list
    // of modules.
    chk_PswdDefault->setChecked(false);
    lbl_PswdModule->setVisible(!rejected_.empty());
    chk_PswdDefault->setVisible(!rejected_.empty());
    applyTexts();
}

void TFrm_Pswd::showModal()
{
    // When the dialog is already showing it is only raised, and the focus stays in the field being
    // typed in.
    if (!isVisible())
        edt_UsrName->setFocus();
    ShowModalOrRaise(this);
}

void TFrm_Pswd::applyTexts()
{
    setWindowTitle(langText("lang_Log_Title"));
    ApplyCaptions(this, PswdCaptionTexts());
    ApplyAccessibleNames(this, PswdNameTexts());
    if (rejected_.size() == 1) {
        const Module& m = rejected_.front();
        lbl_PswdModule->setText(freshText(FreshText::PswdOneModule).arg(m.ip, m.nameText(), m.macText()));
    } else {
        lbl_PswdModule->setText(freshText(FreshText::PswdManyModules).arg(rejected_.size()));
    }
    lbl_PswdModule->setAccessibleName(lbl_PswdModule->text());
    chk_PswdDefault->setText(freshText(FreshText::PswdMakeDefault));
    chk_PswdDefault->setAccessibleName(chk_PswdDefault->text());
    fitToMessage();
}

void TFrm_Pswd::fitToMessage()
{
    // Without a message the layout's places; a message that needs more lines than its one moves
    // everything below it down by as much, so it is never cut.
    int extra = 0;
    if (!rejected_.empty())
        extra = std::max(0, lbl_PswdModule->heightForWidth(MessageWidth) - MessageHeight);
    lbl_PswdModule->setGeometry(8, 6, MessageWidth, MessageHeight + extra);
    img3->setGeometry(0, 0, DialogWidth, BandHeight + extra);
    img1->move(img1->x(), SymbolTop + extra);
    img2->move(img2->x(), SymbolTop + extra);
    edt_UsrName->move(edt_UsrName->x(), FieldTop + extra);
    edt_Paswd->move(edt_Paswd->x(), FieldTop + extra);
    // The check box takes the width its text needs, up to the dialog's edge.
    chk_PswdDefault->setGeometry(CheckLeft, CheckTop + extra,
                                 std::clamp(chk_PswdDefault->sizeHint().width(), CheckWidth, DialogWidth - CheckLeft - 4),
                                 22);
    btn_OK->move(btn_OK->x(), ButtonTop + extra);
    btn_Cancel->move(btn_Cancel->x(), ButtonTop + extra);
    setFixedSize(DialogWidth, DialogHeight + extra);
}

void TFrm_Pswd::setLogin(const Login& login)
{
    login_ = login;
    // Overwrites whatever was typed in the fields. No signal is sent, as the caller already has
    // the login.
    FillLoginFields();
}

void TFrm_Pswd::FillLoginFields()
{
    edt_UsrName->setText(fromGbk(login_.user));
    edt_Paswd->setText(fromGbk(login_.password));
}

void TFrm_Pswd::btn_OKClick()
{
    // The validator keeps both fields GBK-encodable.
    const Login typed{toGbk(edt_UsrName->text()).value_or(std::string()),
                      toGbk(edt_Paswd->text()).value_or(std::string())};
    if (!rejected_.empty() && !chk_PswdDefault->isChecked()) {
        // Those modules' own login; the default stays what it was.
        emit moduleLoginChosen(rejected_, typed);
        // The fields outlive the closing, so they are set back to the default login; otherwise the
        // next opening would show the login meant for these modules.
        FillLoginFields();
    } else {
        // Stored before the signal, so a listener that calls login() gets the new value.
        login_ = typed;
        emit loginChosen(login_);
    }
    accept();
}

void TFrm_Pswd::btn_CancelClick()
{
    reject();
}

bool TFrm_Pswd::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
