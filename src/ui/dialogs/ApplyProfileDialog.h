// SPDX-License-Identifier: GPL-3.0-or-later
// The question before a profile is applied: which profile, to which modules, and which fields it
// will change. For one module whose reply is on the page it lists the fields whose value would
// differ (the module's value beside the profile's); for modules not read yet it lists every field
// the profile sets. The address, MAC, name and login stay each module's own unless the tick box asks
// for them, which reads the file again with them. OK hands the profile and the modules on; the
// dialog opens with open() and deletes itself when it closes.
#pragma once

#include "ModuleRequest.h"
#include "Profile.h"

#include <QByteArray>
#include <QJsonValue>
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace p7 {

class ApplyProfileDialog : public QDialog {
    Q_OBJECT
public:
    struct Input {
        QString fileName;
        QByteArray bytes;                  // the file as read; parsed again when the tick box changes
        profile::Profile profile;          // parsed without the identity fields
        std::vector<Module> targets; // the selected modules
        // The one module's records when its reply is on the page: the preview shows real changes.
        std::optional<profile::ModuleRecords> module;
        // The pages' words for the fields and their values (the window hands in its pages'
        // PageTerms); record names and numbers without.
        struct Words {
            std::function<QString(const QString& group, const QString& name)> caption;
            std::function<QString(const QString& group, const QString& name, const QJsonValue& value)> value;
        };
        std::optional<Words> terms;
    };
    explicit ApplyProfileDialog(Input input, QWidget* parent = nullptr);

    // The profile OK would apply now (with or without the identity fields) and the rows shown.
    const profile::Profile& profile() const { return profile_; }
    const QList<profile::FieldChange>& shownFields() const { return shown_; }
    // Every text in the current language (at creation and on a language switch).
    void applyTexts();

signals:
    void applyWanted(const p7::profile::Profile& profile, const std::vector<p7::Module>& targets);

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;

private:
    void identityToggled(bool withIdentity);
    void fillFields();
    void fillTargets();

    Input input_;
    profile::Profile profile_;
    QString parseError_;  // why the file is refused with the identity fields, when it is
    QList<profile::FieldChange> shown_;
    QLabel* file_;
    QLabel* modules_;
    QLabel* targetsNote_;
    QPlainTextEdit* targets_;
    QLabel* kindNote_;
    QLabel* listNote_;
    QTreeWidget* fields_;
    QCheckBox* identity_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace p7
