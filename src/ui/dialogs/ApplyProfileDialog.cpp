// SPDX-License-Identifier: GPL-3.0-or-later
#include "ApplyProfileDialog.h"

#include "FieldText.h"
#include "FreshTexts.h"
#include "OwnTexts.h"
#include "ProfilePreview.h"
#include "UiText.h"
#include "WindowTexts.h"

#include <QEvent>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace p7 {

using namespace profile;

namespace {

// Asks for consent before a profile is written: it shows the target modules and the fields
// concerned, and OK emits both. The constructor builds the widgets once; applyTexts then fills
// them and rebuilds both lists, so a language switch and a toggle of the identity box take the
// same path. The toggle parses the file's bytes again into profile_, which feeds the field list,
// the kind check and the signal alike. A failed parse leaves the last good profile_ in place and
// sets parseError_, which blocks OK.
QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);  // a file name is shown as it stands
    return l;
}

}  // namespace

// The argument has been moved from by the time profile_ is set, so profile_ copies from input_.
// This relies on input_ being declared before profile_ in the class, as members are initialised in
// that order.
ApplyProfileDialog::ApplyProfileDialog(Input input, QWidget* parent)
    : QDialog(parent), input_(std::move(input)), profile_(input_.profile)
{
    setObjectName(QStringLiteral("TFrm_ApplyProfile"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    resize(560, 420);

    file_ = label(this, "lbl_ProfileFile");
    modules_ = label(this, "lbl_ProfileModules");
    targetsNote_ = label(this, "lbl_ProfileTargets");
    targets_ = new QPlainTextEdit(this);
    targets_->setObjectName(QStringLiteral("edt_ProfileTargets"));
    targets_->setReadOnly(true);
    targets_->setLineWrapMode(QPlainTextEdit::NoWrap);
    targets_->setMaximumHeight(96);
    targetsNote_->setBuddy(targets_);
    kindNote_ = label(this, "lbl_ProfileKind");
    listNote_ = label(this, "lbl_ProfileFields");
    fields_ = new QTreeWidget(this);
    fields_->setObjectName(QStringLiteral("tv_ProfileFields"));
    fields_->setColumnCount(3);
    fields_->setRootIsDecorated(false);
    fields_->setUniformRowHeights(true);
    fields_->setSelectionMode(QAbstractItemView::NoSelection);
    // The field's name whole (an identity field carries its mark), the values share the rest.
    fields_->header()->setStretchLastSection(false);
    // The call without a column sets all sections, so it must come before the one that gives
    // column 0 its own mode.
    fields_->header()->setSectionResizeMode(QHeaderView::Stretch);
    fields_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    listNote_->setBuddy(fields_);
    identity_ = new QCheckBox(this);
    identity_->setObjectName(QStringLiteral("chk_ProfileIdentity"));
    // One profile's address, MAC and name on several modules would make them one: never offered.
    identity_->setEnabled(input_.targets.size() == 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("bbx_ApplyProfile"));
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    ok_->setObjectName(QStringLiteral("btn_ApplyProfileOK"));
    cancel_->setObjectName(QStringLiteral("btn_ApplyProfileCancel"));
    // Nothing is written by a stray Enter.
    ok_->setAutoDefault(false);
    cancel_->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(file_), static_cast<QWidget*>(modules_), static_cast<QWidget*>(targetsNote_),
                       static_cast<QWidget*>(targets_), static_cast<QWidget*>(kindNote_),
                       static_cast<QWidget*>(listNote_), static_cast<QWidget*>(fields_),
                       static_cast<QWidget*>(identity_), static_cast<QWidget*>(buttons)})
        layout->addWidget(w);

    connect(identity_, &QCheckBox::toggled, this, &ApplyProfileDialog::identityToggled);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The signal passes references to this dialog's members and accept() closes a dialog that
    // deletes itself, so the signal goes first. A receiver that needs the profile or the modules
    // later must copy them.
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (!parseError_.isEmpty())
            return;
        emit applyWanted(profile_, input_.targets);
        accept();
    });
    applyTexts();
}

void ApplyProfileDialog::identityToggled(bool withIdentity)
{
    // The file as read, read again with or without the identity fields: the tick box changes
    // which fields are applied, never the values.
    auto parsed = parseProfile(input_.bytes, ApplyOptions{withIdentity});
    // On failure profile_ is left as it was, so the list still shows the rows of the last good
    // parse while the note gives the reason. Toggling back parses the bytes again and can clear
    // the error.
    if (Profile* p = std::get_if<Profile>(&parsed)) {
        profile_ = std::move(*p);
        parseError_.clear();
    } else {
        parseError_ = profileErrorText(std::get<ProfileError>(parsed));
    }
    ok_->setEnabled(parseError_.isEmpty());
    applyTexts();
}

void ApplyProfileDialog::fillFields()
{
    // With the module's records shown_ holds the differences, and it may be empty; without them it
    // holds what the profile sets. applyTexts reads it afterwards to choose the note above the
    // list.
    shown_ = input_.module ? profileChanges(*input_.module, profile_) : profileFields(profile_);
    fields_->clear();
    QList<QTreeWidgetItem*> rows;
    for (const FieldChange& c : shown_) {
        // As the pages say it ("Parity", "EVEN"), where a page shows the field.
        const auto shown = [&](const QJsonValue& v) {
            // An undefined value (a side that has none) and the secret mask are no real field
            // values, so they go to previewValue even when the pages' terms are there.
            return input_.terms && !v.isUndefined() && !(v.isString() && v.toString() == profile::SecretMask)
                       ? input_.terms->value(c.group, c.name, v)
                       : previewValue(v);
        };
        QString name = input_.terms ? input_.terms->caption(c.group, c.name) : c.group + QLatin1Char('.') + c.name;
        if (c.identity)
            name += ownText(OwnText::ApplyIdentityMark);
        auto* row = new QTreeWidgetItem(QStringList{name, shown(c.before), shown(c.after)});
        row->setToolTip(0, c.group + QLatin1Char('.') + c.name);
        rows << row;
    }
    // The rows are added in one call, and the tree owns them from then on; clear() above deletes
    // those of the previous fill.
    fields_->addTopLevelItems(rows);
    fields_->setColumnHidden(1, !input_.module);  // the modules' values are not known yet
}

void ApplyProfileDialog::fillTargets()
{
    // Every module by address, name and MAC, and why one will be skipped.
    QStringList lines;
    for (const Module& t : input_.targets) {
        // The three texts go in with one arg() call, so a module name that contains "%3" is not
        // taken for a placeholder.
        QString line = QStringLiteral("%1   %2   MAC %3").arg(t.ip, terminalSafe(t.nameText()), t.macText());
        // One reason is given per module: one that is not configurable and also of the wrong kind
        // shows the first reason alone.
        if (!t.configurable())
            line += QStringLiteral("   ") + windowText(WindowText::ApplySkippedOld);
        else if (!fitsKind(profile_, t.kind))
            line += QStringLiteral("   ") +
                    windowText(WindowText::ApplySkippedKind).arg(kindName(t.kind), profile_.kind.isEmpty() ? QStringLiteral("XB/XC") : profile_.kind);
        lines << line;
    }
    targets_->setPlainText(lines.join(QLatin1Char('\n')));
    targetsNote_->setText(windowText(WindowText::ApplyTargets));
    targets_->setAccessibleName(windowText(WindowText::ApplyTargetsName));
}

void ApplyProfileDialog::applyTexts()
{
    setWindowTitle(ownText(OwnText::ApplyTitle));
    // The file's name; the whole path where the pointer rests on it.
    file_->setText(ownText(OwnText::ApplyFile).arg(terminalSafe(QFileInfo(input_.fileName).fileName())));
    file_->setToolTip(terminalSafe(input_.fileName));
    // A single target is named by MAC and address; any other number, zero included, is given as a
    // count.
    if (input_.targets.size() == 1)
        modules_->setText(ownText(OwnText::ApplyOneModule).arg(input_.targets[0].macText(), input_.targets[0].ip));
    else
        modules_->setText(ownText(OwnText::ApplyManyModules).arg(input_.targets.size()));
    // A module of another kind than the profile's is skipped: say so before anything goes.
    const QString profileKind = profile_.kind.isEmpty() ? QStringLiteral("XB/XC") : profile_.kind;
    // Counted by kind alone: a target that is not configurable() gets its mark in the target list
    // but does not raise this number by itself. With five targets, two of them of another kind,
    // misfits is 2 and the note gives that count.
    qsizetype misfits = 0;
    for (const Module& t : input_.targets)
        misfits += fitsKind(profile_, t.kind) ? 0 : 1;
    if (misfits == 0)
        kindNote_->clear();
    else if (input_.targets.size() == 1)
        kindNote_->setText(ownText(OwnText::ApplyKindMismatch).arg(profileKind, kindName(input_.targets[0].kind)));
    else
        kindNote_->setText(ownText(OwnText::ApplyKindMismatchMany).arg(misfits).arg(profileKind));
    kindNote_->setVisible(misfits > 0);
    fillTargets();
    // Must run before the note is chosen below, because it refreshes shown_.
    fillFields();
    // The parse error is tested first: shown_ then still comes from the earlier profile, and a
    // note about changes would describe the wrong one.
    if (!parseError_.isEmpty())
        listNote_->setText(ownText(OwnText::ProfileRefused)
                               .arg(terminalSafe(QFileInfo(input_.fileName).fileName()), parseError_)
                               .trimmed());
    else if (!input_.module)
        listNote_->setText(ownText(OwnText::ApplyChangesUnknown));
    else if (shown_.isEmpty())
        listNote_->setText(ownText(OwnText::ApplyNothingChanges));
    else
        listNote_->setText(ownText(OwnText::ApplyChangesKnown));
    fields_->setHeaderLabels({ownText(OwnText::ApplyColumnField), ownText(OwnText::ApplyColumnNow),
                              ownText(OwnText::ApplyColumnProfile)});
    identity_->setText(ownText(OwnText::ApplyWithIdentity));
    identity_->setToolTip(input_.targets.size() == 1 ? QString() : freshText(FreshText::IdentityOneModuleOnly));
    ok_->setText(langText("lang_Log_OK"));
    cancel_->setText(langText("lang_Log_Cancel"));

    fields_->setAccessibleName(ownText(OwnText::ApplyChangesName));
    // Accessible names are copied from the visible texts, so this has to stay after the lines that
    // set them.
    for (QWidget* w : std::initializer_list<QWidget*>{file_, modules_, kindNote_, listNote_})
        w->setAccessibleName(static_cast<QLabel*>(w)->text());
    identity_->setAccessibleName(identity_->text());
    ok_->setAccessibleName(ok_->text());
    cancel_->setAccessibleName(cancel_->text());
}

bool ApplyProfileDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
