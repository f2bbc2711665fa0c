// SPDX-License-Identifier: GPL-3.0-or-later
// The one question before a factory reset: it names every module the reset will erase (address,
// name, MAC) and has Cancel as its default button, so a stray Enter or a mis-click on the menu
// item erases nothing. It opens with open() and says confirmed() only on OK; it deletes itself
// when it closes. One module or a list of them: a reset of many asks once for all.
#pragma once

#include <QMessageBox>
#include <QString>

#include <vector>

namespace p7 {

struct ResetTarget {
    QString ip;
    QString name;
    QString mac;  // as the device list shows it
};

class ResetQuestion : public QMessageBox {
    Q_OBJECT
public:
    // leftOut: selected modules the reset will not go to (their firmware takes no commands).
    explicit ResetQuestion(std::vector<ResetTarget> modules, QWidget* parent = nullptr, int leftOut = 0);

    const std::vector<ResetTarget>& modules() const { return modules_; }
    // The question's texts in the current language (at creation and on a language switch).
    void applyTexts();

signals:
    // OK: the reset may go out to every module named.
    void confirmed();

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;

private:
    std::vector<ResetTarget> modules_;
    int leftOut_ = 0;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// The question's text for these modules in the current language: what is asked, then one line
// per module.
QString ResetQuestionText(const std::vector<ResetTarget>& modules, int leftOut = 0);

}  // namespace p7
