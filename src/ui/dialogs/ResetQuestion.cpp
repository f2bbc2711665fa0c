// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResetQuestion.h"

#include "OwnTexts.h"
#include "UiText.h"
#include "WindowTexts.h"

#include <QEvent>
#include <QPushButton>

namespace p7 {

// Asks for confirmation before a reset, listing the modules concerned and how many were left out.
// The modules and the count are stored so that the whole text can be built again in another
// language; the answer leaves as a signal, and sending the reset is up to the receiver.
QString ResetQuestionText(const std::vector<ResetTarget>& modules, int leftOut)
{
    QString text = modules.size() == 1 ? ownText(OwnText::ResetQuestionOne)
                                       : ownText(OwnText::ResetQuestionMany).arg(modules.size());
    text += QStringLiteral("\n");
    // All three values go in with one arg() call, so a module name containing "%3" is not replaced
    // by the MAC.
    for (const ResetTarget& m : modules)
        text += QStringLiteral("\n%1   %2   MAC %3").arg(m.ip, m.name, m.mac);
    if (leftOut > 0)
        text += QStringLiteral("\n\n") + windowText(WindowText::ResetLeftOut).arg(leftOut);
    return text;
}

ResetQuestion::ResetQuestion(std::vector<ResetTarget> modules, QWidget* parent, int leftOut)
    : QMessageBox(parent), modules_(std::move(modules)), leftOut_(leftOut)
{
    setObjectName(QStringLiteral("dlg_ResetQuestion"));
    setAttribute(Qt::WA_DeleteOnClose);
    setIcon(QMessageBox::Warning);
    setTextFormat(Qt::PlainText);  // a module name is shown as it stands
    ok_ = addButton(QMessageBox::Ok);
    cancel_ = addButton(QMessageBox::Cancel);
    ok_->setObjectName(QStringLiteral("btn_ResetOK"));
    cancel_->setObjectName(QStringLiteral("btn_ResetCancel"));
    setDefaultButton(cancel_);
    setEscapeButton(cancel_);
    // Cancel and Escape emit nothing, so a receiver need only handle consent.
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        if (button == ok_)
            emit confirmed();
    });
    // Comes last because it writes to both buttons.
    applyTexts();
}

void ResetQuestion::applyTexts()
{
    setWindowTitle(ownText(OwnText::ResetQuestionTitle));
    setText(ResetQuestionText(modules_, leftOut_));
    ok_->setText(langText("lang_Log_OK"));
    cancel_->setText(langText("lang_Log_Cancel"));
    ok_->setAccessibleName(ok_->text());
    cancel_->setAccessibleName(cancel_->text());
}

bool ResetQuestion::event(QEvent* event)
{
    const bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
