// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's size: it opens at the layout's, grows with the job, widens by the pane's room
// when a page shows, and keeps its size, split and the file dialogs' folder in the settings file.
#include "Unit_Main.h"

#include "FileFolders.h"
#include "ParamPane.h"
#include "UiLogging.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QSplitter>

#include <algorithm>

namespace p7 {

TWindowSettings TFrm_Main::currentWindowSettings() const
{
    TWindowSettings w = windowSettings_;
    w.Width = narrowWidth();
    w.Height = isMaximized() || isFullScreen() ? normalSize_.height() : height();
    w.Maximized = isMaximized();
    w.Split.clear();
    for (int size : split_->sizes())
        w.Split.push_back(size);
    w.LastFolder = FileDialogFolderKept().toStdString();
    return w;
}

void TFrm_Main::restoreWindowSettings()
{
    std::string error;
    if (parts_.cfg)
        windowSettings_ = parts_.cfg->LoadWindowSettings(&error);
    if (!error.empty())
        qCWarning(lcUi, "%s", error.c_str());
    const TWindowSettings& w = windowSettings_;
    KeepFileDialogFolder(QString::fromStdString(w.LastFolder));
    // Never smaller than the first size: the controls are laid out for it.
    if (w.Width > 0 || w.Height > 0)
        resize(std::max(w.Width, mainlayout::NarrowWidth) + (paneShown_ ? mainlayout::PaneRoom : 0),
               std::max(w.Height, minimumHeight()));
    normalSize_ = QSize(narrowWidth(), height());
    if (w.Split.size() == 2) {
        // Laid out at the restored size first, so that the split is taken as it was saved.
        layout()->activate();
        rows_->activate();
        split_->setSizes({w.Split[0], w.Split[1]});
    }
    if (w.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

int TFrm_Main::narrowWidth() const
{
    if (isMaximized() || isFullScreen())
        return normalSize_.width();
    return width() - (paneShown_ ? mainlayout::PaneRoom : 0);
}

void TFrm_Main::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!isMaximized() && !isFullScreen() && !isMinimized())
        normalSize_ = QSize(narrowWidth(), height());
}

void TFrm_Main::showPane(bool shown)
{
    const int narrow = narrowWidth();
    const bool fixedByState = isMaximized() || isFullScreen();
    paneShown_ = shown;
    paramPane_->setVisible(shown);
    QMargins margins = rows_->contentsMargins();
    // The pane ends 2 pixels short of the window's edge; without it the tabs end 20 short.
    margins.setRight(shown ? mainlayout::WideWidth - mainlayout::ParamPane.right() - 1
                           : mainlayout::NarrowWidth - mainlayout::SearchTabs.right() - 1);
    rows_->setContentsMargins(margins);
    const int width = narrow + (shown ? mainlayout::PaneRoom : 0);
    setMinimumWidth(shown ? mainlayout::WideWidth : mainlayout::NarrowWidth);
    if (!fixedByState)
        resize(width, height());
}

}  // namespace p7
