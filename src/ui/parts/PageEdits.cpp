// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageEdits.h"

#include "CommandRules.h"
#include "DeviceListView.h"
#include "EditsQuestion.h"
#include "PageCode.h"
#include "ParamPane.h"
#include "SaveController.h"
#include "XbPage.h"
#include "XcPage.h"

namespace p7 {

PageEdits::PageEdits(const Parts& parts, QObject* parent) : QObject(parent), parts_(parts) {}

PageEdits::Values PageEdits::pageValues(bool* readable) const
{
    *readable = true;
    const PageSource& source = parts_.saves->pageSource();
    if (source.channel != PageSource::Channel::Network)
        return {};
    if (source.kind == KindXB && parts_.pane->builtPage(PageXB)) {
        const auto read = parts_.pane->xbPage()->values();
        if (const auto* v = std::get_if<XbPageValues>(&read))
            return *v;
    } else if (source.kind == KindXC && parts_.pane->builtPage(PageXC)) {
        const auto read = parts_.pane->xcPage()->values();
        if (const auto* v = std::get_if<XcPageValues>(&read))
            return *v;
    } else {
        return {};
    }
    *readable = false;  // a character typed that no field can hold: an edit all the same
    return {};
}

void PageEdits::pageSettled()
{
    bool readable = true;
    settled_ = pageValues(&readable);
}

bool PageEdits::pageShown() const
{
    const int kind = parts_.saves->pageSource().kind;
    QWidget* shown = parts_.pane->isHidden() ? nullptr : parts_.pane->currentWidget();
    return shown && ((kind == KindXB && parts_.pane->builtPage(PageXB) && shown == parts_.pane->xbPage()) ||
                     (kind == KindXC && parts_.pane->builtPage(PageXC) && shown == parts_.pane->xcPage()));
}

bool PageEdits::hasUnsavedEdits() const
{
    // A page out of sight holds nothing the user is working on.
    if (std::holds_alternative<std::monostate>(settled_) || !pageShown())
        return false;
    bool readable = true;
    const Values now = pageValues(&readable);
    return !readable || now != settled_;
}

void PageEdits::readSelected()
{
    const auto row = parts_.devices->selectedModule();
    if (!row || !hasUnsavedEdits()) {
        parts_.saves->lv_DevClick();
        return;
    }
    ask(row);
}

void PageEdits::btn_XBNetSetClick()
{
    netSave(false);
}

void PageEdits::btn_XCNetSetClick()
{
    netSave(true);
}

void PageEdits::netSave(bool xc)
{
    if (!parts_.devices->selectedModule() && hasUnsavedEdits())
        return ask(std::nullopt);
    if (xc)
        parts_.saves->btn_XCNetSetClick();
    else
        parts_.saves->btn_XBNetSetClick();
}

void PageEdits::ask(std::optional<Module> target)
{
    // Asked once: a second click while the question is open changes nothing.
    if (question_)
        return;
    target_ = std::move(target);
    const PageSource& source = parts_.saves->pageSource();
    question_ = new EditsQuestion(QString::fromStdString(source.mac.text()), source.peerIP, parts_.window);
    connect(question_, &EditsQuestion::chosen, this, &PageEdits::answer);
    // Closed without a button (its window's close box): as Cancel.
    connect(question_, &QDialog::finished, this, [this] {
        if (question_)
            answer(EditsChoice::Cancel);
    });
    question_->open();
}

bool PageEdits::selectPageRow()
{
    const PageSource& source = parts_.saves->pageSource();
    for (const DeviceRow& r : parts_.devices->deviceModel()->rows())
        if (PageIsFromRow(source, r.module))
            return parts_.devices->selectModule(r.module);
    return false;
}

void PageEdits::answer(EditsChoice choice)
{
    // The question is answered; it goes away on its own, and the next click may ask again.
    question_ = nullptr;
    std::optional<Module> target;
    target.swap(target_);
    switch (choice) {
    case EditsChoice::Cancel:
        // Back to the page's own row: the page is no longer greyed, its edits are where they were.
        selectPageRow();
        return;
    case EditsChoice::Save: {
        if (!selectPageRow())
            return;
        if (parts_.saves->pageSource().kind == KindXC)
            parts_.saves->btn_XCNetSetClick();
        else
            parts_.saves->btn_XBNetSetClick();
        // A save that did not go (a value that does not convert, nothing changed) keeps the page
        // and its marks; one that goes reads its module again first.
        if (!parts_.saves->pendingSave() || !target)
            return;  // the save asked with no row selected stays on its page
        break;
    }
    case EditsChoice::Discard:
        settled_ = {};
        break;
    }
    // With no row to go to (the save asked with none selected), the pane hides as it would have.
    if (!target || parts_.devices->selectModule(*target))
        parts_.saves->lv_DevClick();
}

}  // namespace p7
