// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditsQuestion.h"

#include "WindowTexts.h"

#include <QEvent>
#include <QPushButton>

namespace p7 {

// Builds a message box around three standard buttons and turns the clicked one into an
// EditsChoice, emitted through chosen(). The buttons are kept as members because the click is
// matched by pointer and applyTexts() rewrites their captions, so they must exist before it runs.
EditsQuestion::EditsQuestion(QString mac, QString ip, QWidget* parent)
    : QMessageBox(parent), mac_(std::move(mac)), ip_(std::move(ip))
{
    setObjectName(QStringLiteral("dlg_UnsavedEdits"));
    setAttribute(Qt::WA_DeleteOnClose);
    setIcon(QMessageBox::Question);
    setTextFormat(Qt::PlainText);
    save_ = addButton(QMessageBox::Save);
    discard_ = addButton(QMessageBox::Discard);
    cancel_ = addButton(QMessageBox::Cancel);
    save_->setObjectName(QStringLiteral("btn_EditsSave"));
    discard_->setObjectName(QStringLiteral("btn_EditsDiscard"));
    cancel_->setObjectName(QStringLiteral("btn_EditsCancel"));
    setDefaultButton(cancel_);
    setEscapeButton(cancel_);
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        // Whatever is neither Save nor Discard counts as Cancel, the choice that changes nothing.
        emit chosen(button == save_ ? EditsChoice::Save : button == discard_ ? EditsChoice::Discard : EditsChoice::Cancel);
    });
    applyTexts();
}

void EditsQuestion::applyTexts()
{
    setWindowTitle(windowText(WindowText::EditsTitle));
    // Both values go in with one arg() call, so a "%2" inside the first is not replaced by the
    // second.
    setText(windowText(WindowText::EditsQuestion).arg(mac_, ip_));
    const std::pair<QPushButton*, WindowText> buttons[] = {
        {save_, WindowText::EditsSave}, {discard_, WindowText::EditsDiscard}, {cancel_, WindowText::EditsCancel}};
    for (const auto& [button, text] : buttons) {
        button->setText(windowText(text));
        button->setAccessibleName(button->text());
    }
}

bool EditsQuestion::event(QEvent* event)
{
    const bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
