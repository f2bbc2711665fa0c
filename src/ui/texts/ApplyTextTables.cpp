// SPDX-License-Identifier: GPL-3.0-or-later
// The text tables put on the controls: captions, list items, hover help and accessible names.
#include "TextTables.h"

#include "HoverHelp.h"
#include "UiText.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMultiHash>
#include <QTabWidget>
#include <QWidget>

namespace p7 {

namespace {

// Labels that name several fields, one part of the label's text ("Parity/Data/Stop") each.
constexpr struct {
    const char* label;
    const char* fields[3];
} SharedLabels[] = {
    {"lbl_PDS", {"cbb_P", "cbb_D", "cbb_S"}},
    {"lbl_PDS0", {"cbb_P0", "cbb_D0", "cbb_S0"}},
    {"lbl_PDS0XC", {"cbb_P0XC", "cbb_D0XC", "cbb_S0XC"}},
};

// The tab of a tab widget whose page is this widget.
bool setTabCaption(QWidget* page, const QString& text)
{
    // The walk starts above the page because QTabWidget keeps its pages inside an inner stack, so
    // the page's direct parent is not the tab widget. With nested tab widgets, indexOf gives -1
    // for those that do not hold this very page, and the walk goes on upwards.
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            const int index = tabs->indexOf(page);
            if (index >= 0) {
                tabs->setTabText(index, text);
                return true;
            }
        }
    }
    return false;
}

void setCaption(QObject* control, const QString& text)
{
    // The plain QWidget case must stay last: menus, labels, buttons and group boxes are widgets
    // too and would otherwise be taken for tab pages. A widget that gets that far has its text put
    // on its tab, and nothing happens if it is no tab's page.
    if (auto* action = qobject_cast<QAction*>(control)) {
        action->setText(text);
    } else if (auto* menu = qobject_cast<QMenu*>(control)) {
        menu->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* widget = qobject_cast<QWidget*>(control)) {
        setTabCaption(widget, text);
    }
}

// Every named object under root, root itself included, by name: one walk of the tree for a
// whole table instead of one per entry. Actions may sit on menus that are not children of the
// window's widgets, so they are found too.
class NameIndex {
public:
    explicit NameIndex(QWidget* root)
    {
        // findChildren leaves out the object it is called on, so root is added by hand.
        add(root);
        for (QObject* o : root->findChildren<QObject*>())
            add(o);
    }
    QList<QObject*> named(const char* name) const { return index_.values(QString::fromLatin1(name)); }

private:
    void add(QObject* o)
    {
        if (!o->objectName().isEmpty())
            index_.insert(o->objectName(), o);
    }
    // A multi-hash, because several controls may share one name and each of them gets the text.
    // The pointers are not owned; every index here lives only for the call that builds it.
    QMultiHash<QString, QObject*> index_;
};

}  // namespace

void ApplyCaptions(QWidget* root, std::span<const CaptionText> table)
{
    const NameIndex controls(root);
    for (const CaptionText& c : table)
        for (QObject* control : controls.named(c.control))
            setCaption(control, CaptionOf(c));
}

void ApplyItems(QWidget* root, std::span<const ItemText> table)
{
    const NameIndex controls(root);
    for (const ItemText& t : table)
        for (QObject* control : controls.named(t.list))
            if (auto* list = qobject_cast<QComboBox*>(control); list && t.item < list->count()) {
                // The selection is put back by index after the item's text has changed, so
                // relabelling leaves the same item chosen.
                const int selected = list->currentIndex();
                list->setItemText(t.item, langText(t.key));
                list->setCurrentIndex(selected);
            }
}

void ApplyHints(QWidget* root, std::span<const HintText> table)
{
    const NameIndex controls(root);
    for (const HintText& h : table)
        for (QObject* control : controls.named(h.control))
            if (auto* widget = qobject_cast<QWidget*>(control))
                SetHoverHelpText(widget, langText(h.key));
}

// Names are given in three passes, later ones overwriting earlier ones: buddy labels, then
// SharedLabels, then the table. The first two read the text the labels show at this moment, so
// captions have to be applied first for the names to follow a change of language.
void ApplyAccessibleNames(QWidget* root, std::span<const NameText> table)
{
    // Takes off one trailing CaptionStar and the outer spaces, so that the mark is not read out as
    // part of the name.
    auto withoutStar = [](QString text) {
        if (text.endsWith(QString::fromUtf8(CaptionStar)))
            text.chop(QString::fromUtf8(CaptionStar).size());
        return text.trimmed();
    };
    QList<QLabel*> labels = root->findChildren<QLabel*>();
    if (auto* self = qobject_cast<QLabel*>(root))
        labels << self;
    for (QLabel* label : labels)
        if (QWidget* field = label->buddy())
            field->setAccessibleName(withoutStar(label->text()));
    const NameIndex controls(root);
    for (const auto& shared : SharedLabels) {
        for (QObject* o : controls.named(shared.label)) {
            auto* label = qobject_cast<QLabel*>(o);
            if (!label)
                continue;
            const QString text = withoutStar(label->text());
            const QStringList parts = text.split(QLatin1Char('/'));
            // "Parity/Data/Stop" splits into three parts, one for each field in order. With any
            // other number of parts the whole text is numbered instead: "Serial" gives "Serial 1",
            // "Serial 2" and "Serial 3". Only fields with the label's own parent are named, so a
            // field of the same name elsewhere is left alone.
            for (int i = 0; i < 3; ++i)
                for (QObject* field : controls.named(shared.fields[i]))
                    if (auto* w = qobject_cast<QWidget*>(field); w && w->parentWidget() == label->parentWidget())
                        w->setAccessibleName(parts.size() == 3 ? parts[i].trimmed()
                                                               : QStringLiteral("%1 %2").arg(text).arg(i + 1));
        }
    }
    for (const NameText& n : table)
        for (QObject* control : controls.named(n.control))
            if (auto* widget = qobject_cast<QWidget*>(control))
                widget->setAccessibleName(langText(n.key));
}

}  // namespace p7
