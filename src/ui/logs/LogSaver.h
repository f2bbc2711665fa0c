// SPDX-License-Identifier: GPL-3.0-or-later
// File > Save log…: both logs into one text file, the operation log's lines first, then the
// data-stream log's header and hex lines, each under its heading. Written whole or not at all;
// a line in the operation log says where it went or why it did not.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QFileDialog;
class QWidget;

namespace p7 {

class LogPane;

class LogSaver : public QObject {
    Q_OBJECT
public:
    LogSaver(LogPane* logs, QAction* item, QWidget* window, QObject* parent = nullptr);

    // The file's text: both logs as they are now.
    QString logText() const;
    // Writes the file; false with the reason in the operation log.
    bool saveTo(const QString& path);
    void applyTexts();

public slots:
    // mni_SaveLog: asks for the file.
    void mni_SaveLogClick();

protected:
    // A language switch reaching the window: the texts in the new language (applyTexts).
    bool event(QEvent* event) override;

private:
    LogPane* logs_;
    QAction* item_;
    QWidget* window_;
    QPointer<QFileDialog> dialog_;
};

}  // namespace p7
