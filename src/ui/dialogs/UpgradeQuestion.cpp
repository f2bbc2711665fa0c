// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpgradeQuestion.h"

#include "UiText.h"
#include "UpgradeQueue.h"
#include "Unit_AppLang.h"
#include "WindowTexts.h"

#include <QEvent>
#include <QFileInfo>
#include <QPushButton>

namespace p7 {

QString UpgradeQuestionText(const std::vector<Module>& targets, const QStringList& names, const UpgradeImage& image,
                            int leftOut)
{
    const bool chinese = CurrentUiLanguage() == UiLanguage::Chinese;
    // The waves the window's upgrade of several runs in: a canary, then the default parallelism.
    QString text = windowText(WindowText::UpgradeQuestionText).arg(targets.size()).arg(UpgradeWaves::DefaultParallel) +
                   QStringLiteral("\n");
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Module& m = targets[i];
        const QString name = int(i) < names.size() ? names[int(i)] : m.nameText();
        const QString version = m.version > 0 ? QString::number(m.version) : QStringLiteral("?");
        text += QLatin1Char('\n') + windowText(WindowText::UpgradeQuestionModule).arg(m.ip, name, m.macText(), version);
    }
    if (leftOut > 0)
        text += QStringLiteral("\n\n") + windowText(WindowText::UpgradeQuestionLeftOut).arg(leftOut);
    text += QStringLiteral("\n\n") +
            windowText(WindowText::UpgradeQuestionImage).arg(QFileInfo(image.path).fileName(), imageIdentityText(image, chinese));
    // The file is a hardware tag and the firmware: nothing in it names a version, and none is guessed.
    text += QLatin1Char('\n') + windowText(WindowText::UpgradeQuestionNoImageVersion);
    return text;
}

UpgradeQuestion::UpgradeQuestion(std::vector<Module> targets, QStringList names, UpgradeImage image, int leftOut,
                                 QWidget* parent)
    : QMessageBox(parent), targets_(std::move(targets)), names_(std::move(names)), image_(std::move(image)),
      leftOut_(leftOut)
{
    setObjectName(QStringLiteral("dlg_UpgradeQuestion"));
    setAttribute(Qt::WA_DeleteOnClose);
    setIcon(QMessageBox::Warning);
    setTextFormat(Qt::PlainText);  // module names and the file name as they stand
    ok_ = addButton(QMessageBox::Ok);
    cancel_ = addButton(QMessageBox::Cancel);
    ok_->setObjectName(QStringLiteral("btn_UpgradeOK"));
    cancel_->setObjectName(QStringLiteral("btn_UpgradeCancel"));
    // Both Enter and Esc lead to Cancel, so an upgrade takes a deliberate choice of the other
    // button.
    setDefaultButton(cancel_);
    setEscapeButton(cancel_);
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        // Cancel ends here without a signal; the box closes and is deleted.
        if (button == ok_)
            emit confirmed();
    });
    // Comes last because it writes to ok_ and cancel_.
    applyTexts();
}

void UpgradeQuestion::applyTexts()
{
    setWindowTitle(windowText(WindowText::UpgradeQuestionTitle));
    setText(UpgradeQuestionText(targets_, names_, image_, leftOut_));
    // Replaces the standard OK caption with one that names the action.
    ok_->setText(windowText(WindowText::UpgradeStartButton));
    cancel_->setText(langText("lang_Log_Cancel"));
    ok_->setAccessibleName(ok_->text());
    cancel_->setAccessibleName(cancel_->text());
}

bool UpgradeQuestion::event(QEvent* event)
{
    const bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
