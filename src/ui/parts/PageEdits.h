// SPDX-License-Identifier: GPL-3.0-or-later
// Edits kept: the values a network read (or a save) put on a page are remembered, and a read
// that would replace the page while it holds other values asks first (EditsQuestion). Save sends
// the page to its module and then reads the row; Discard reads it; Cancel goes back to the page's
// row. The device list's click and Enter come here rather than to the read itself.
#pragma once

#include "EditsQuestion.h"
#include "Module.h"
#include "PageValues.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <variant>

namespace p7 {

class DeviceListView;
class ParamPane;
class SaveController;

class PageEdits : public QObject {
    Q_OBJECT
public:
    struct Parts {
        ParamPane* pane = nullptr;
        SaveController* saves = nullptr;
        DeviceListView* devices = nullptr;
        QWidget* window = nullptr;  // the question's parent
    };
    PageEdits(const Parts& parts, QObject* parent = nullptr);

    // The network page holds values other than those its module was last read or saved with.
    bool hasUnsavedEdits() const;
    EditsQuestion* openQuestion() const { return question_; }

public slots:
    // The page now holds what its module has: a read filled it or a save sent it.
    void pageSettled();
    // A click on a row or Enter: the selected row is read, unless that would replace edits.
    void readSelected();
    // The network save buttons of the XB and XC pages. With no row selected the page could not
    // be saved and would be hidden: when it holds edits, the user is asked first as for a row
    // change (Save goes to the page's own module, Discard hides it, Cancel keeps it).
    void btn_XBNetSetClick();
    void btn_XCNetSetClick();

private:
    using Values = std::variant<std::monostate, XbPageValues, XcPageValues>;
    // What the page of the source's kind holds now; monostate when a field does not read.
    Values pageValues(bool* readable) const;
    void answer(EditsChoice choice);
    // The page of the source's kind is the one the pane shows.
    bool pageShown() const;
    // Selects the row of the page's module; false when the list has none.
    bool selectPageRow();
    // Asks whether the page's edits go before target (none: the save with no row selected).
    void ask(std::optional<Module> target);
    void netSave(bool xc);

    Parts parts_;
    Values settled_;
    QPointer<EditsQuestion> question_;
    std::optional<Module> target_;  // the row clicked, while the question is open
};

}  // namespace p7
