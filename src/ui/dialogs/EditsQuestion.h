// SPDX-License-Identifier: GPL-3.0-or-later
// The one question before a read would replace a page the user has changed and not saved: Save
// (the page's module gets the edits first), Discard (the read goes on) or Cancel (nothing
// happens), Cancel the default, so a stray Enter loses nothing. Opens with open(), says chosen()
// once and deletes itself when it closes.
#pragma once

#include <QMessageBox>
#include <QString>

namespace p7 {

enum class EditsChoice { Save, Discard, Cancel };

class EditsQuestion : public QMessageBox {
    Q_OBJECT
public:
    // mac, ip: the module whose page holds the edits.
    EditsQuestion(QString mac, QString ip, QWidget* parent = nullptr);
    void applyTexts();

signals:
    void chosen(p7::EditsChoice choice);

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;

private:
    QString mac_;
    QString ip_;
    QPushButton* save_;
    QPushButton* discard_;
    QPushButton* cancel_;
};

}  // namespace p7
