// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogSaver.h"

#include "FileFolders.h"
#include "FileWriter.h"
#include "LogPane.h"
#include "WindowTexts.h"

#include <QEvent>
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>

namespace p7 {

namespace {

// Writes both logs to one text file, the operation log first and the data stream after it, each
// under its own heading. The menu item opens a save dialog, whose chosen path leads to the write,
// and the outcome is reported in the operation log. Each view is flushed before its lines are
// counted, so that pending lines are included.
void appendLines(QString& out, LogView* view)
{
    view->flush();
    for (int i = 0; i < view->lineCount(); ++i)
        out += view->lineText(i) + QLatin1Char('\n');
}

}  // namespace

LogSaver::LogSaver(LogPane* logs, QAction* item, QWidget* window, QObject* parent)
    : QObject(parent), logs_(logs), item_(item), window_(window)
{
    connect(item_, &QAction::triggered, this, &LogSaver::mni_SaveLogClick);
    applyTexts();
}

QString LogSaver::logText() const
{
    QString out;
    // The operation log of the whole session, also what the searches since cleared from view.
    out += QStringLiteral("== %1 ==\n").arg(windowText(WindowText::SaveLogOperation));
    for (const QString& line : logs_->sessionOperationLines())
        out += line + QLatin1Char('\n');
    out += QStringLiteral("\n== %1 ==\n").arg(windowText(WindowText::SaveLogDataStream));
    appendLines(out, logs_->dataStreamLog());
    return out;
}

bool LogSaver::saveTo(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // The text is collected before the outcome is logged, so the file does not contain the line
    // about its own saving. A returned value is the reason for failure; the folder is remembered
    // only on success.
    if (const auto why = WriteWholeFile(path, logText().toUtf8())) {
        logs_->LogOp(windowText(WindowText::LogNotSaved).arg(shown, *why), logcolour::Red);
        return false;
    }
    RememberFolderOf(path);
    logs_->LogOpOk(windowText(WindowText::LogSaved).arg(shown));
    return true;
}

void LogSaver::mni_SaveLogClick()
{
    if (!dialog_) {
        dialog_ = new QFileDialog(window_);
        dialog_->setObjectName(QStringLiteral("dlg_SaveLog"));
        dialog_->setAcceptMode(QFileDialog::AcceptSave);
        dialog_->setFileMode(QFileDialog::AnyFile);
        dialog_->setDefaultSuffix(QStringLiteral("txt"));
        // Connected once, when the dialog is created; the result of saveTo() is ignored here, as
        // the log line tells the user.
        connect(dialog_, &QFileDialog::fileSelected, this, &LogSaver::saveTo);
    }
    dialog_->setNameFilters(windowText(WindowText::SaveLogFilter).split(QStringLiteral(";;")));
    dialog_->setDirectory(FileDialogFolder());
    // The time in the name keeps successive saves apart: one at 14:07:09 ends in -140709.txt.
    dialog_->selectFile(QStringLiteral("p7config-log-%1.txt")
                            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    dialog_->open();
}

void LogSaver::applyTexts()
{
    item_->setText(windowText(WindowText::SaveLogItem));
    // The dialog does not exist until the first save, and each opening sets the filters again.
    if (dialog_)
        dialog_->setNameFilters(windowText(WindowText::SaveLogFilter).split(QStringLiteral(";;")));
}

bool LogSaver::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return QObject::event(event);
}

}  // namespace p7
