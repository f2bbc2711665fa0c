// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtTranslations.h"

#include "UiLogging.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace p7 {

namespace {

// qtbase holds the widgets' and dialogs' texts.
constexpr char QtBaseChinese[] = "qtbase_zh_CN";

// Creates the translator on first use as a child of the application object, which deletes it.
// QPointer then turns null instead of dangling, so a later application object gets a new
// translator.
QTranslator* translator()
{
    static QPointer<QTranslator> t;
    if (!t)
        t = new QTranslator(QCoreApplication::instance());
    return t;
}

}  // namespace

QString QtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool UseQtTranslations(bool chinese)
{
    if (!QCoreApplication::instance())
        return false;
    QTranslator* t = translator();
    if (!chinese) {
        QCoreApplication::removeTranslator(t);
        return true;
    }
    // isEmpty() stays true until a load succeeds, so the file is read once and a failed load is
    // tried again on the next switch to Chinese.
    if (t->isEmpty() && !t->load(QLatin1String(QtBaseChinese), QtTranslationsFolder())) {
        qCInfo(lcUi, "Qt's Chinese texts (%s in %s) are not installed: its dialogs stay in English", QtBaseChinese,
               qPrintable(QtTranslationsFolder()));
        return false;
    }
    QCoreApplication::removeTranslator(t);  // installed once, whatever was chosen before
    QCoreApplication::installTranslator(t);
    return true;
}

}  // namespace p7
