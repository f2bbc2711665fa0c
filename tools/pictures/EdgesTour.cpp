// SPDX-License-Identifier: GPL-3.0-or-later
// The tour's pictures of what keeps a technician's work and says what things are: the question
// before unsaved edits are replaced, the filtered device list, a results window after Cancel,
// the profile preview and the question before several modules are upgraded.
#include "PictureTour.h"

#include "ApplyProfileDialog.h"
#include "BatchResults.h"
#include "BatchResultsModel.h"
#include "DemoModules.h"
#include "DemoProcess.h"
#include "DeviceListView.h"
#include "EditsQuestion.h"
#include "MainWindowFixture.h"
#include "ModuleBatch.h"
#include "PageEdits.h"
#include "RequestBook.h"
#include "UpgradeQuestion.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace pictures {

namespace {

using p7::TFrm_Main;

// Time in milliseconds given to a window between the moment it appears or changes and its picture,
// so that pending layout and painting are done.
constexpr int SettleMs = 150;

// Finds a descendant of root at any depth by type and object name, passing over hidden ones: a
// closed dialog can remain a child of its parent, and a plain findChild could return it instead of
// the one on screen. Gives null when none is visible, which the waits below read as "not yet".
template <typename T>
T* shownChild(const QObject* root, const char* name)
{
    for (T* d : root->findChildren<T*>(QLatin1String(name)))
        if (d->isVisible())
            return d;
    return nullptr;
}

int rowOf(const TFrm_Main& w, const QString& name)
{
    const auto& rows = uitest::deviceList(w)->deviceModel()->rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name)
            return int(i);
    return -1;
}

// Returns an empty string once the click is sent and an error text otherwise, the form the steps
// return. A null root gives the same error as a missing button, so callers can pass a lookup's
// result unchecked. A disabled button swallows the click and still gives no error.
QString clickButton(QWidget* root, const char* name)
{
    auto* b = root ? root->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
    if (!b)
        return QStringLiteral("no button %1").arg(QLatin1String(name));
    QTest::mouseClick(b, Qt::LeftButton);
    return {};
}

// Runs a menu command without opening the menu. Unlike in clickButton, root must not be null.
QString triggerItem(QWidget* root, const char* name)
{
    auto* a = root->findChild<QAction*>(QLatin1String(name));
    if (!a)
        return QStringLiteral("no item %1").arg(QLatin1String(name));
    // QAction::trigger does nothing on a disabled action, so the item is enabled first, whatever
    // state it was left in.
    a->setEnabled(true);
    a->trigger();
    return {};
}

// A profile that sets a field of each kind the preview words: a text, a list item, a number.
constexpr char Profile[] = R"({"kind": "XB", "base": {"ModName": "Line-7", "AddrType": 0},
                               "port": {"Parity": 3, "WorkMode": 1, "LocalPort": 4001}})";

}  // namespace

void PictureTour::addWindowEdges(bool chinese)
{
    auto w = [this]() -> TFrm_Main& { return *windows_->window; };
    const QString xcName = p7::demo::NameOf(p7::demo::PlainXC);
    const QString xbName = p7::demo::NameOf(p7::demo::PlainXB);

    // The filter above the list: the XB modules of the demo whose name says "XB".
    steps_.act(QStringLiteral("filter the list"), [w] {
        auto* edit = w().findChild<QLineEdit*>(QStringLiteral("edt_DevFilter"));
        if (!edit)
            return QStringLiteral("no filter field");
        QTest::keyClicks(edit, QStringLiteral("demo"));
        return QString();
    });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the filtered list"),
               [this, w, chinese] { return shoot(&w(), QStringLiteral("main-filtered"), chinese); });
    steps_.act(QStringLiteral("clear the filter"), [w] {
        w().findChild<QLineEdit*>(QStringLiteral("edt_DevFilter"))->clear();
        return QString();
    });

    // The XC page edited, then a click on another row: the question; Cancel keeps the edits,
    // which are then taken back by hand.
    steps_.act(QStringLiteral("edit the XC page's name"), [w] {
        auto* name = w().findChild<QLineEdit*>(QStringLiteral("edt_ModNameXC"));
        if (!name || uitest::shownPage(w()) != p7::PageXC)
            return QStringLiteral("the XC page is not shown");
        name->setText(name->text() + QStringLiteral("-edited"));
        return w().findChild<p7::PageEdits*>()->hasUnsavedEdits() ? QString() : QStringLiteral("the edit is not seen");
    });
    steps_.act(QStringLiteral("click the row of %1").arg(xbName), [w, xbName] {
        p7::DeviceListView* list = uitest::deviceList(w());
        const int row = rowOf(w(), xbName);
        if (row < 0)
            return QStringLiteral("no row for %1").arg(xbName);
        // The list may hold more rows than it shows: the row is brought into view first.
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        return QString();
    });
    steps_.waitUntil(QStringLiteral("the unsaved-edits question"), [w] { return w().findChild<p7::PageEdits*>()->openQuestion() != nullptr; });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the unsaved-edits question"), [this, w, chinese] {
        return shoot(w().findChild<p7::PageEdits*>()->openQuestion(), QStringLiteral("edits-question"), chinese);
    });
    steps_.act(QStringLiteral("cancel, and take the edit back"), [w, xcName] {
        const QString error = clickButton(w().findChild<p7::PageEdits*>()->openQuestion(), "btn_EditsCancel");
        w().findChild<QLineEdit*>(QStringLiteral("edt_ModNameXC"))->setText(xcName);
        return error;
    });

    // A restart of every listed module, cancelled as soon as it began.
    steps_.act(QStringLiteral("restart every module and cancel"), [this, w] {
        std::vector<p7::Module> targets;
        QStringList names;
        for (const p7::DeviceRow& row : uitest::deviceList(w())->deviceModel()->rows()) {
            targets.push_back(row.module);
            names << row.name;
        }
        auto* batch = new p7::ModuleBatch(windows_->udp, std::move(targets), &w());
        cancelled_ = new p7::BatchResultsWindow(*batch, names, p7::ResultsCommand(p7::WindowText::CommandRestart), &w());
        batch->setParent(cancelled_);
        cancelled_->setCommand({p7::WindowText::CommandRestart, {}, QDateTime::currentDateTime(), {}});
        cancelled_->show();
        batch->runCommand(p7::CmdRestart);
        return clickButton(cancelled_, "btn_Cancel");
    });
    steps_.waitUntil(QStringLiteral("the cancelled restart has ended"),
                     [this] { return cancelled_->source().isFinished(); }, p7::DefaultAnswerWaitMs + 3000);
    steps_.pause(p7::BatchResultsModel::FlushMs + SettleMs);
    steps_.act(QStringLiteral("picture of the results after Cancel"),
               [this, chinese] { return shoot(cancelled_, QStringLiteral("results-cancelled"), chinese); });
    steps_.act(QStringLiteral("close the results"), [this] {
        const QString error = clickButton(cancelled_, "btn_Close");
        cancelled_ = nullptr;
        return error;
    });

    // The preview of a profile for every listed module, in the pages' words.
    steps_.act(QStringLiteral("apply a profile to every module"), [this, w] {
        const QString path = demoFileDir_.filePath(QStringLiteral("line-7.json"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(Profile) < 0)
            return QStringLiteral("cannot write %1").arg(path);
        file.close();
        uitest::deviceList(w())->selectAll();
        if (const QString error = triggerItem(uitest::deviceMenu(w()), "mni_DevApplyProfile"); !error.isEmpty())
            return error;
        auto* chooser = shownChild<QFileDialog>(&w(), "dlg_ApplyProfile");
        if (!chooser)
            return QStringLiteral("no profile file dialog");
        emit chooser->fileSelected(path);
        chooser->close();
        return QString();
    });
    steps_.waitUntil(QStringLiteral("the preview shows"),
                     [w] { return shownChild<p7::ApplyProfileDialog>(&w(), "TFrm_ApplyProfile") != nullptr; });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the preview"), [this, w, chinese] {
        return shoot(shownChild<p7::ApplyProfileDialog>(&w(), "TFrm_ApplyProfile"), QStringLiteral("profile-preview"),
                     chinese);
    });
    steps_.act(QStringLiteral("cancel the profile"), [w] {
        return clickButton(shownChild<p7::ApplyProfileDialog>(&w(), "TFrm_ApplyProfile"), "btn_ApplyProfileCancel");
    });

    // The question before the demo's image goes into every listed module.
    steps_.act(QStringLiteral("upgrade every module"), [this, w] {
        uitest::deviceList(w())->selectAll();
        if (const QString error = triggerItem(uitest::deviceMenu(w()), "mni_FirmwareUp"); !error.isEmpty())
            return error;
        auto* chooser = shownChild<QFileDialog>(&w(), "dlg_UpgradeImage");
        if (!chooser)
            return QStringLiteral("no image file dialog");
        emit chooser->fileSelected(demo_->info().firmwareFile);
        chooser->close();
        return QString();
    });
    steps_.waitUntil(QStringLiteral("the upgrade question shows"),
                     [w] { return shownChild<p7::UpgradeQuestion>(&w(), "dlg_UpgradeQuestion") != nullptr; });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the upgrade question"), [this, w, chinese] {
        return shoot(shownChild<p7::UpgradeQuestion>(&w(), "dlg_UpgradeQuestion"), QStringLiteral("upgrade-question"),
                     chinese);
    });
    steps_.act(QStringLiteral("cancel the upgrade"), [w] {
        return clickButton(shownChild<p7::UpgradeQuestion>(&w(), "dlg_UpgradeQuestion"), "btn_UpgradeCancel");
    });
    // The XC row alone again, as the tour left it.
    steps_.act(QStringLiteral("select the row of %1 alone").arg(xcName), [w, xcName] {
        uitest::deviceList(w())->selectionModel()->select(
            uitest::deviceList(w())->model()->index(rowOf(w(), xcName), 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return QString();
    });
}

}  // namespace pictures
