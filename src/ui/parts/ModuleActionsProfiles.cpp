// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles in the window: "Export configuration…" writes the page's module as the JSON profile
// p7ctl export writes; "Apply profile…" shows what a profile file will change on the selected
// modules and, on OK, writes it to each of them on its own reply, as p7ctl import does.
#include "ModuleActions.h"

#include "BatchResults.h"
#include "CommandRules.h"
#include "ModuleBatch.h"
#include "PageCode.h"
#include "PageTerms.h"
#include "ProfileApply.h"

#include "ApplyProfileDialog.h"
#include "DeviceListView.h"
#include "DeviceMenu.h"
#include "ItemLog.h"
#include "LogPane.h"
#include "MacText.h"
#include "FileFolders.h"
#include "OwnTexts.h"
#include "ParamPane.h"
#include "ProfilePreview.h"
#include "UiText.h"
#include "SaveController.h"
#include "XbPage.h"
#include "XcPage.h"
#include "WindowTexts.h"

#include <QEvent>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QDateTime>

namespace p7 {

using namespace profile;

namespace {

// The records of the row's module when the page holds that module's network reply: what a
// preview compares the profile against. Nothing when the page holds another module, a serial
// read or nothing.
std::optional<ModuleRecords> pageRecordsOf(const PageSource& source, const Module& row)
{
    if (!PageIsFromRow(source, row))
        return std::nullopt;
    return recordsOfReply(source.paramReply, source.cloudReply);
}

QFileDialog* profileFileDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QLatin1String(name));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters(ownText(OwnText::ProfileFileFilter).split(QStringLiteral(";;")));
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->setDirectory(FileDialogFolder());
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [](const QString& path) { RememberFolderOf(path); });
    return dialog;
}

}  // namespace

void ModuleActions::applyTexts()
{
    parts_.menu->mni_DevApplyProfile->setText(ownText(OwnText::ApplyProfileItem));
}

void ModuleActions::mni_ExportConfigClick()
{
    // The page's module as the page holds it now: the reply that filled the page with the
    // page's values on top. Only a network page of a module that is shown has one.
    const PageSource& source = parts_.saves->pageSource();
    const int page = source.kind == KindXB ? PageXB : source.kind == KindXC ? PageXC : PageNone;
    if (source.channel != PageSource::Channel::Network || page == PageNone || shownPage_ != page) {
        parts_.logs->LogOp(ownText(OwnText::ExportReadFirst), logcolour::Red);
        return;
    }
    std::variant<ModuleRecords, PageField> records = PageField::BlockLength;
    QString caption;
    if (page == PageXB) {
        XbPage* xb = parts_.pane->xbPage();
        const auto values = xb->values();
        if (const PageField* bad = std::get_if<PageField>(&values))
            records = *bad;
        else
            records = recordsOfXbPage(std::get<XbPageValues>(values), source.paramReply, source.cloudReply);
        if (const PageField* bad = std::get_if<PageField>(&records))
            caption = xb->fieldCaption(*bad);
    } else {
        XcPage* xc = parts_.pane->xcPage();
        const auto values = xc->values();
        if (const PageField* bad = std::get_if<PageField>(&values))
            records = *bad;
        else
            records = recordsOfXcPage(std::get<XcPageValues>(values), source.paramReply);
        if (const PageField* bad = std::get_if<PageField>(&records))
            caption = xc->fieldCaption(*bad);
    }
    if (std::holds_alternative<PageField>(records)) {
        parts_.logs->LogOp(ownText(OwnText::ExportFieldInvalid) + caption, logcolour::Red);
        return;
    }
    // Taken now, so what is written is what the page held when the item was chosen.
    const QString mac = QString::fromStdString(source.mac.text());
    const QJsonObject json = moduleJson(source.kind, mac, std::get<ModuleRecords>(records));
    QFileDialog* dialog = profileFileDialog(parts_.window, "dlg_ExportConfig", QFileDialog::AcceptSave);
    dialog->setWindowTitle(ownText(OwnText::ExportConfigItem));
    dialog->selectFile(QString::fromStdString(source.mac.compact()) + QStringLiteral(".json"));
    connect(dialog, &QFileDialog::fileSelected, this, [this, json, mac](const QString& path) {
        const QString shown = QDir::toNativeSeparators(path);
        if (const auto why = saveProfile(path, json))
            parts_.logs->LogOp(ownText(OwnText::ExportFailed).arg(shown, *why), logcolour::Red);
        else
            parts_.logs->LogOpOk(ownText(OwnText::Exported).arg(mac, shown));
    });
    dialog->open();
}

void ModuleActions::mni_ApplyProfileClick()
{
    // The modules are the rows selected when the item was chosen.
    const std::vector<Module> rows = parts_.devices->selectedModules();
    if (rows.empty()) {
        parts_.logs->LogOp(ownText(OwnText::ApplySelectFirst), logcolour::Red);
        return;
    }
    QFileDialog* dialog = profileFileDialog(parts_.window, "dlg_ApplyProfile", QFileDialog::AcceptOpen);
    dialog->setWindowTitle(ownText(OwnText::ApplyProfileItem));
    connect(dialog, &QFileDialog::fileSelected, this, [this, rows](const QString& path) { applyProfileFile(path, rows); });
    dialog->open();
}

void ModuleActions::applyProfileFile(const QString& path, const std::vector<Module>& rows)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Read no further than a profile can be long: a huge file or a device is refused unread.
    auto loaded = loadProfileBytes(path);
    if (const QString* why = std::get_if<QString>(&loaded)) {
        parts_.logs->LogOp(ownText(OwnText::ProfileUnreadable).arg(shown, *why), logcolour::Red);
        return;
    }
    const QByteArray bytes = std::get<QByteArray>(std::move(loaded));
    auto parsed = parseProfile(bytes, ApplyOptions{false});
    if (const ProfileError* error = std::get_if<ProfileError>(&parsed)) {
        parts_.logs->LogOp(ownText(OwnText::ProfileRefused).arg(shown, profileErrorText(*error)), logcolour::Red);
        return;
    }
    ApplyProfileDialog::Input input{shown, bytes, std::get<Profile>(std::move(parsed)), rows, std::nullopt, std::nullopt};
    // The preview in the words of the page of the profile's kind (else of the first module's).
    const Profile& read = input.profile;
    int kind = read.kind == QLatin1String("XC") ? KindXC : read.kind == QLatin1String("XB") ? KindXB : KindNone;
    for (const Module& m : rows)
        if (kind == KindNone && m.configurable())
            kind = m.kind;
    const PageTerms terms(parts_.pane, kind);
    input.terms = ApplyProfileDialog::Input::Words{
        [terms](const QString& group, const QString& name) { return terms.caption(group, name); },
        [terms](const QString& group, const QString& name, const QJsonValue& value) {
            return terms.value(group, name, value);
        }};
    // One module whose reply is on the page: the preview shows what would really change.
    if (rows.size() == 1)
        input.module = pageRecordsOf(parts_.saves->pageSource(), rows.front());
    auto* dialog = new ApplyProfileDialog(std::move(input), parts_.window);
    connect(dialog, &ApplyProfileDialog::applyWanted, this,
            [this, shown](const Profile& profile, const std::vector<Module>& targets) {
                applyProfile(profile, targets, shown);
            });
    dialog->open();
}

void ModuleActions::applyProfile(const Profile& profile, const std::vector<Module>& targets, const QString& fileName,
                                 const BatchResultsWindow* retried)
{
    if (!parts_.udp)
        return;
    parts_.logs->LogOp(ownText(OwnText::ApplyStarted).arg(fileName).arg(targets.size()), logcolour::Blue);
    auto* batch = new ModuleBatch(*parts_.udp, targets);
    // One line per module in the log as well, from the first (one skipped at once included).
    const QString shown = QFileInfo(fileName).fileName();
    LogItemEnds(*batch, *parts_.logs, [shown] { return windowText(WindowText::CommandProfile).arg(shown); });
    batch->runReadThenWrite(ProfileBlockBuilder(profile, fileName));
    // Its results window owns it.
    BatchResultsWindow* window = showResults(
        *batch, targets,
        {WindowText::CommandProfile, QFileInfo(fileName).fileName(), QDateTime::currentDateTime(), {}}, retried);
    connect(window, &BatchResultsWindow::retryRequested, this,
            [this, profile, fileName, window](const std::vector<Module>& again) {
                applyProfile(profile, again, fileName, window);
            });
}

bool ModuleActions::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return QObject::event(event);
}

}  // namespace p7
