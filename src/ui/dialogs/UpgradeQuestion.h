// SPDX-License-Identifier: GPL-3.0-or-later
// The one question before a firmware image goes into several modules: it names every module
// (address, name, MAC and the firmware version it runs now, as its record says) and the image
// (its file, size, hardware tag and SHA-256; the file names no version, and the question says so),
// and says how many selected modules are left out. Cancel is the
// default. Opens with open(), says confirmed() only on Upgrade, deletes itself when it closes.
#pragma once

#include "Module.h"
#include "UpgradeImage.h"

#include <QMessageBox>

#include <vector>

namespace p7 {

class UpgradeQuestion : public QMessageBox {
    Q_OBJECT
public:
    // names: the modules' names as the list shows them, in the order of targets.
    UpgradeQuestion(std::vector<Module> targets, QStringList names, UpgradeImage image, int leftOut,
                    QWidget* parent = nullptr);

    const std::vector<Module>& targets() const { return targets_; }
    void applyTexts();

signals:
    void confirmed();

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;

private:
    std::vector<Module> targets_;
    QStringList names_;
    UpgradeImage image_;
    int leftOut_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// The question's text in the current language.
QString UpgradeQuestionText(const std::vector<Module>& targets, const QStringList& names, const UpgradeImage& image,
                            int leftOut);

}  // namespace p7
