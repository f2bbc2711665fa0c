// SPDX-License-Identifier: GPL-3.0-or-later
#include "BaudRateList.h"

#include "ByteFields.h"
#include "PageValues.h"
#include "UiText.h"
#include "XaBody.h"

#include <QComboBox>
#include <QInputDialog>

#include <limits>
#include <string>
#include <vector>

namespace p7 {

namespace {

// Keeps the custom slot and the selection of a baud-rate list in step with a rate that comes from
// the program or from the user. A stored rate goes through ChooseBaudRateItem(). A user's pick of
// the custom entry runs cbb_BaudRateClick(), whose dialog hands its answer to
// ApplyCustomBaudRate(). The list is connected through activated, which Qt emits for user choices
// only, so selecting an item from code opens no dialog.
constexpr char DefaultBaudRate[] = "115200";
// A custom rate is a whole number as the module's integer fields hold it.
constexpr std::int64_t LargestRate = std::numeric_limits<std::int32_t>::max();

}  // namespace

void ChooseBaudRateItem(QComboBox* list, std::string_view rateText)
{
    // The choice is made on a copy of the texts; afterwards only the custom slot is written back,
    // the one item it may change.
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(list->itemText(i).toStdString());
    const int chosen = ChooseBaudRate(items, rateText);  // leaves at least item 0
    // An empty list gets a row first, since setItemText() needs an existing item.
    if (list->count() == 0)
        list->addItem(QString());
    list->setItemText(BaudCustomSlot, QString::fromStdString(items[BaudCustomSlot]));
    list->setCurrentIndex(chosen);
}

void ConnectCustomBaudRate(QComboBox* list)
{
    QObject::connect(list, &QComboBox::activated, list, [list](int index) {
        if (index == BaudCustomEntry)
            cbb_BaudRateClick(list);
    });
}

void cbb_BaudRateClick(QComboBox* sender)
{
    if (sender->currentIndex() != BaudCustomEntry)
        return;
    const QString prefilled = sender->itemText(BaudCustomSlot);
    auto* dialog = new QInputDialog(sender->window());
    dialog->setObjectName(QString::fromLatin1(CustomBaudDialogName));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(langText("lang_InputBdTitle"));
    dialog->setLabelText(langText("lang_PlsInputBd"));
    dialog->setTextValue(prefilled);
    // With sender as context, the handler is dropped if the list is destroyed while the dialog is
    // open.
    QObject::connect(dialog, &QInputDialog::finished, sender,
                     [sender, dialog, prefilled](int result) {
                         ApplyCustomBaudRate(sender, result == QDialog::Accepted
                                                         ? dialog->textValue()
                                                         : prefilled);
                     });
    dialog->open();
}

void ApplyCustomBaudRate(QComboBox* list, const QString& answer)
{
    const auto rate = ParseDecimal(answer.toStdString());
    // 2147483647 is the largest rate taken; 2147483648 selects the default, as does text that is
    // not a number.
    if (rate && *rate <= LargestRate) {
        list->setItemText(BaudCustomSlot, QString::number(*rate));
        list->setCurrentIndex(BaudCustomSlot);
        return;
    }
    // If the list has no such item, findText() gives -1 and nothing stays selected.
    list->setCurrentIndex(list->findText(QString::fromLatin1(DefaultBaudRate)));
}

}  // namespace p7
