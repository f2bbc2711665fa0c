// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssignAddressesDialog.h"

#include "AddressPlanner.h"
#include "AssignTexts.h"
#include "FreshTexts.h"
#include "NeighbourProbe.h"
#include "UiText.h"

#include <QEvent>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace p7 {

namespace {

// Plans new addresses for the chosen modules and shows the plan before OK hands it on. The input
// is either the typed range or DHCP choice, or the rows of a plan file held in rows_; a change to
// it leads to replan(). That throws away the running planner, validates the fields, shows a first
// plan at once with OK off, and starts a planner whose ready signal brings the checked plan.
// showPlan stores what it displays in plan_, so OK emits just what the preview shows.
QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The buddy lets the label's shortcut key move the focus to the edit, so the label must exist
// first.
QLineEdit* edit(QWidget* parent, const char* name, QLabel* buddy)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    buddy->setBuddy(e);
    return e;
}

// A first address to offer: the 21st host of the first module's network, as technicians number
// a box of modules after the few addresses a LAN keeps for itself.
void suggest(const AssignAddressesDialog::Input& input, QLineEdit* first, QLineEdit* mask)
{
    // This mask stays when there is no module or no network matches. The first address is then
    // left empty for the user to type.
    mask->setText(QStringLiteral("255.255.255.0"));
    if (input.modules.empty())
        return;
    // The first module alone decides: its route's local address is looked up among the PC's
    // networks to find the one it was reached through.
    const auto local = Ipv4Address::parse(input.modules.front().route.local.toStdString());
    for (const Ipv4Subnet& n : input.networks) {
        if (!local || n.address() != *local)
            continue;
        mask->setText(QString::fromStdString(Ipv4Address(n.mask()).text()));
        const Ipv4Range hosts = Ipv4Range::hostsOf(n);
        const Ipv4Address candidate(n.network().value() + 21);
        if (hosts.contains(candidate))
            first->setText(QString::fromStdString(candidate.text()));
    }
}

}  // namespace

AssignAddressesDialog::AssignAddressesDialog(Input input, QWidget* parent) : QDialog(parent), input_(std::move(input))
{
    setObjectName(QStringLiteral("dlg_AssignAddresses"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    resize(620, 460);

    lbl_AssignModules = label(this, "lbl_AssignModules");
    lbl_AssignFirst = label(this, "lbl_AssignFirst");
    edt_AssignFirst = edit(this, "edt_AssignFirst", lbl_AssignFirst);
    lbl_AssignMask = label(this, "lbl_AssignMask");
    edt_AssignMask = edit(this, "edt_AssignMask", lbl_AssignMask);
    lbl_AssignGateway = label(this, "lbl_AssignGateway");
    edt_AssignGateway = edit(this, "edt_AssignGateway", lbl_AssignGateway);
    chk_AssignDhcp = new QCheckBox(this);
    chk_AssignDhcp->setObjectName(QStringLiteral("chk_AssignDhcp"));
    btn_AssignLoadPlan = new QPushButton(this);
    btn_AssignLoadPlan->setObjectName(QStringLiteral("btn_AssignLoadPlan"));
    btn_AssignUseRange = new QPushButton(this);
    btn_AssignUseRange->setObjectName(QStringLiteral("btn_AssignUseRange"));
    lbl_AssignPlan = label(this, "lbl_AssignPlan");
    tbl_AssignPreview = new QTreeWidget(this);
    tbl_AssignPreview->setObjectName(QStringLiteral("tbl_AssignPreview"));
    tbl_AssignPreview->setColumnCount(ColumnCount);
    tbl_AssignPreview->setRootIsDecorated(false);
    tbl_AssignPreview->setUniformRowHeights(true);
    tbl_AssignPreview->setSelectionMode(QAbstractItemView::NoSelection);
    tbl_AssignPreview->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tbl_AssignPreview->header()->setStretchLastSection(true);
    lbl_AssignStatus = label(this, "lbl_AssignStatus");
    lbl_AssignStatus->setWordWrap(true);
    lbl_AssignWarning = label(this, "lbl_AssignWarning");
    lbl_AssignWarning->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    btn_AssignOK = buttons->addButton(QDialogButtonBox::Ok);
    btn_AssignCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btn_AssignOK->setObjectName(QStringLiteral("btn_AssignOK"));
    btn_AssignCancel->setObjectName(QStringLiteral("btn_AssignCancel"));
    // Nothing is written by a stray Enter.
    btn_AssignOK->setAutoDefault(false);
    btn_AssignCancel->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(lbl_AssignFirst, edt_AssignFirst);
    form->addRow(lbl_AssignMask, edt_AssignMask);
    form->addRow(lbl_AssignGateway, edt_AssignGateway);
    form->addRow(nullptr, chk_AssignDhcp);
    auto* planRow = new QHBoxLayout;
    planRow->addWidget(btn_AssignLoadPlan);
    planRow->addWidget(btn_AssignUseRange);
    planRow->addWidget(lbl_AssignPlan, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbl_AssignModules);
    layout->addLayout(form);
    layout->addLayout(planRow);
    layout->addWidget(tbl_AssignPreview, 1);
    layout->addWidget(lbl_AssignStatus);
    layout->addWidget(lbl_AssignWarning);
    layout->addWidget(buttons);

    suggest(input_, edt_AssignFirst, edt_AssignMask);
    for (QLineEdit* e : {edt_AssignFirst, edt_AssignMask, edt_AssignGateway})
        connect(e, &QLineEdit::textChanged, this, &AssignAddressesDialog::replan);
    connect(chk_AssignDhcp, &QCheckBox::toggled, this, &AssignAddressesDialog::replan);
    connect(btn_AssignLoadPlan, &QPushButton::clicked, this, &AssignAddressesDialog::chooseFile);
    connect(btn_AssignUseRange, &QPushButton::clicked, this, &AssignAddressesDialog::useRange);
    connect(btn_AssignCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_AssignOK, &QPushButton::clicked, this, [this] {
        if (!ready_ || plan_.assignments().empty())
            return;
        emit assignWanted(plan_);
        accept();
    });
    applyTexts();
    replan();
}

void AssignAddressesDialog::chooseFile()
{
    // Created on first use and kept, so fileSelected is connected once; a connect outside this
    // block would load the file once more for each opening.
    if (!fileDialog_) {
        fileDialog_ = new QFileDialog(this);
        fileDialog_->setObjectName(QStringLiteral("dlg_AssignPlanFile"));
        fileDialog_->setFileMode(QFileDialog::ExistingFile);
        connect(fileDialog_, &QFileDialog::fileSelected, this, &AssignAddressesDialog::loadPlanFile);
    }
    // Set at each opening, so the kept dialog follows a language switch. The text holds its
    // filters parted by ";;", while setNameFilters wants them as a list.
    fileDialog_->setNameFilters(freshText(FreshText::AssignPlanFilter).split(QStringLiteral(";;")));
    fileDialog_->setWindowTitle(freshText(FreshText::AssignLoadPlan));
    fileDialog_->open();
}

void AssignAddressesDialog::loadPlanFile(const QString& path)
{
    auto loaded = LoadPlanBytes(path);
    planFile_ = QFileInfo(path).fileName();
    if (const QString* why = std::get_if<QString>(&loaded)) {
        rows_.reset();
        problem_ = planFile_ + QStringLiteral(": ") + *why;
        replan();
        return;
    }
    auto parsed = ParsePlanFile(std::get<QByteArray>(loaded));
    if (auto* errors = std::get_if<QStringList>(&parsed)) {
        rows_.reset();
        problem_ = planFile_ + QStringLiteral(":\n") + errors->join(QLatin1Char('\n'));
    } else {
        rows_ = std::get<std::vector<PlanRow>>(parsed);
        problem_.clear();
        // A plan's rows keep each module's own mask and gateway unless one is typed.
        const QSignalBlocker quiet(edt_AssignMask);
        edt_AssignMask->clear();
    }
    replan();
}

void AssignAddressesDialog::useRange()
{
    rows_.reset();
    planFile_.clear();
    problem_.clear();
    if (edt_AssignMask->text().isEmpty()) {
        const QSignalBlocker quiet(edt_AssignMask);
        const QSignalBlocker quietFirst(edt_AssignFirst);
        suggest(input_, edt_AssignFirst, edt_AssignMask);
    }
    replan();
}

void AssignAddressesDialog::replan()
{
    const int generation = ++generation_;
    delete planner_;
    const bool withPlan = rows_.has_value();
    const bool dhcp = chk_AssignDhcp->isChecked() && !withPlan;
    edt_AssignFirst->setEnabled(!dhcp && !withPlan);
    edt_AssignMask->setEnabled(!dhcp);
    edt_AssignGateway->setEnabled(!dhcp);
    chk_AssignDhcp->setEnabled(!withPlan);
    btn_AssignUseRange->setVisible(withPlan);
    applyTexts();
    if (!problem_.isEmpty() && !withPlan) {
        // A plan file that was refused: its errors until another is chosen or the range is used.
        showPlan(AddressPlan{}, false);
        lbl_AssignStatus->setText(problem_);
        return;
    }
    // Modules that answer from loopback (the demo's) may only be given loopback addresses,
    // any other never one.
    const std::vector<Module>& those = input_.modules.empty() ? input_.found : input_.modules;
    const bool loopback = !those.empty() && std::all_of(those.begin(), those.end(), [](const Module& m) {
        const auto a = Ipv4Address::parse(m.answerAddress().toStdString());
        return a && a->isLoopback();
    });
    auto settings = ParseAddressSettings(edt_AssignFirst->text(), edt_AssignMask->text(), edt_AssignGateway->text(),
                                         dhcp, !withPlan, AddressScope{loopback});
    if (const QString* why = std::get_if<QString>(&settings)) {
        showPlan(AddressPlan{}, false);
        lbl_AssignStatus->setText(*why);
        return;
    }
    const AddressSettings s = std::get<AddressSettings>(settings);
    AddressUse use;
    use.found = input_.found;
    for (const Ipv4Subnet& n : input_.networks)
        use.pcAddresses.insert(n.address().value());
    // The list's order, and a plan acts on the chosen modules alone.
    AddressPlanner::Maker make = rows_ ? AddressPlanner::fromRows(*rows_, input_.modules, s, PlanOrder::Given)
                                       : AddressPlanner::fromRange(input_.modules, s, PlanOrder::Given);
    planner_ = new AddressPlanner(make, use, input_.probe, input_.networks, this);
    showPlan(planner_->planNow(), false);
    connect(planner_, &AddressPlanner::ready, this, [this, generation](const AddressPlan& plan) {
        if (generation == generation_)
            showPlan(plan, true);
    });
    planner_->start();
}

void AssignAddressesDialog::showPlan(const AddressPlan& plan, bool ready)
{
    plan_ = plan;
    ready_ = ready;
    tbl_AssignPreview->clear();
    QList<QTreeWidgetItem*> items;
    const QString skipped = freshText(FreshText::AssignSkipped);
    const QString kept = assignText(AssignText::MaskKept);
    for (const PlanEntry& e : plan.entries) {
        QStringList cells(ColumnCount);
        switch (e.kind) {
        case PlanEntryKind::Assign:
            // Every field the assign changes is shown, now and to be: a mask or gateway it keeps
            // says so.
            cells = {e.module.macText(),
                     e.renames() ? assignText(AssignText::NameChange).arg(e.module.nameText(), e.name) : e.nameToBe(),
                     e.module.ip,
                     e.address.isEmpty() ? QStringLiteral("DHCP") : e.address,
                     plan.settings.dhcp ? QString()
                                        : QStringLiteral("%1 / %2").arg(e.mask.isEmpty() ? kept : e.mask,
                                                                        e.gateway.isEmpty() ? kept : e.gateway)};
            break;
        case PlanEntryKind::SkippedAddress:
            cells[NewColumn] = e.address + QStringLiteral(" — ") + skipped.arg(e.reason);
            break;
        case PlanEntryKind::SkippedModule:
            cells = {e.module.macText(), e.module.nameText(), e.module.ip, skipped.arg(e.reason), QString()};
            break;
        case PlanEntryKind::NotFound:
            cells = {QString::fromStdString(e.mac.text()), e.name, QString(),
                     e.address + QStringLiteral(" — ") + skipped.arg(e.reason), QString()};
            break;
        case PlanEntryKind::NotSelected:  // the name it keeps, not the row's
        case PlanEntryKind::Unchanged:
            cells = {e.module.macText(), e.module.nameText(), e.module.ip, e.address + QStringLiteral(" — ") + e.reason,
                     QString()};
            break;
        case PlanEntryKind::LeftAlone:
            cells = {e.module.macText(), e.module.nameText(), e.module.ip, e.reason, QString()};
            break;
        }
        auto* item = new QTreeWidgetItem(cells);
        if (e.kind != PlanEntryKind::Assign)
            for (int c = 0; c < ColumnCount; ++c)
                item->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
        items << item;
    }
    tbl_AssignPreview->addTopLevelItems(items);
    fitPreview();
    const std::vector<PlanEntry> assignments = plan.assignments();
    const std::size_t count = assignments.size();
    const auto renamed = std::count_if(assignments.begin(), assignments.end(), [](const PlanEntry& e) { return e.renames(); });
    if (!ready)
        lbl_AssignStatus->setText(count ? freshText(FreshText::AssignChecking) : QString());
    else if (!count)
        lbl_AssignStatus->setText(freshText(FreshText::AssignNothing));
    else  // it says "only address settings" only when no name is written
        lbl_AssignStatus->setText(renamed ? freshText(FreshText::AssignReadyNamed).arg(count).arg(renamed)
                                          : freshText(FreshText::AssignReady).arg(count));
    btn_AssignOK->setEnabled(ready && count > 0);
    warnAboutReach(plan);
}

void AssignAddressesDialog::fitPreview()
{
    // Wider, up to the screen, until every cell shows whole: a reason cut at the edge says nothing.
    int wanted = 2 * tbl_AssignPreview->frameWidth() + tbl_AssignPreview->verticalScrollBar()->sizeHint().width();
    const QAbstractItemView* view = tbl_AssignPreview;  // the column's hint is public there
    for (int c = 0; c < ColumnCount; ++c)
        wanted += std::max(view->sizeHintForColumn(c), tbl_AssignPreview->header()->sectionSizeHint(c));
    // The preview spans the dialog from margin to margin.
    const QMargins margins = layout()->contentsMargins();
    const int need = wanted + margins.left() + margins.right();
    if (need <= width())
        return;
    const QScreen* shown = screen();
    resize(shown ? std::min(need, shown->availableGeometry().width()) : need, height());
}

void AssignAddressesDialog::warnAboutReach(const AddressPlan& plan)
{
    QStringList off;
    std::optional<Ipv4Subnet> subnet;
    bool gatewayOff = false;
    std::optional<Ipv4Subnet> leftBehind;  // no gateway given: a module keeps its old network's
    const std::optional<Ipv4Address> gateway = plan.settings.dhcp ? std::nullopt : plan.settings.gateway;
    for (const PlanEntry& e : plan.assignments()) {
        const auto address = Ipv4Address::parse(e.address.toStdString());
        if (!address)
            continue;  // DHCP
        const bool onPc = std::any_of(input_.networks.begin(), input_.networks.end(),
                                      [&](const Ipv4Subnet& n) { return n.contains(*address); });
        if (!onPc)
            off << e.address;
        const Ipv4Subnet own(*address, plan.settings.mask);
        if (gateway && !own.contains(*gateway) && !gatewayOff) {
            gatewayOff = true;
            subnet = own;
        }
        const auto now = Ipv4Address::parse(e.module.ip.toStdString());
        if (!gateway && now && !own.contains(*now) && !leftBehind)
            leftBehind = own;
    }
    constexpr int NamedAtMost = 3;
    QStringList notes;
    if (!off.isEmpty())
        notes << freshText(FreshText::AssignOffNetworks)
                     .arg(off.size() > NamedAtMost ? off.mid(0, NamedAtMost).join(QStringLiteral(", ")) + QStringLiteral(", …")
                                                   : off.join(QStringLiteral(", ")));
    if (gatewayOff && subnet)
        notes << freshText(FreshText::AssignGatewayOff)
                     .arg(QString::fromStdString(gateway->text()),
                          QString::fromStdString(subnet->network().text()) + QLatin1Char('/') +
                              QString::number(subnet->prefixLength()));
    if (leftBehind)
        notes << freshText(FreshText::AssignGatewayKept)
                     .arg(QString::fromStdString(leftBehind->network().text()) + QLatin1Char('/') +
                          QString::number(leftBehind->prefixLength()));
    lbl_AssignWarning->setText(notes.join(QLatin1Char('\n')));
    lbl_AssignWarning->setVisible(!notes.isEmpty());
    QPalette red = lbl_AssignWarning->palette();
    red.setColor(QPalette::WindowText, QColor(170, 0, 0));
    lbl_AssignWarning->setPalette(red);
}

void AssignAddressesDialog::applyTexts()
{
    setWindowTitle(freshText(FreshText::AssignTitle));
    lbl_AssignModules->setText(freshText(FreshText::AssignModulesCount).arg(input_.modules.size()));
    lbl_AssignFirst->setText(freshText(FreshText::AssignFirst));
    lbl_AssignMask->setText(freshText(FreshText::AssignMask));
    lbl_AssignGateway->setText(freshText(FreshText::AssignGateway));
    edt_AssignGateway->setPlaceholderText(freshText(FreshText::AssignGatewayHint));
    edt_AssignMask->setPlaceholderText(rows_ ? freshText(FreshText::AssignMaskHint) : QString());
    chk_AssignDhcp->setText(freshText(FreshText::AssignDhcp));
    btn_AssignLoadPlan->setText(freshText(FreshText::AssignLoadPlan));
    btn_AssignUseRange->setText(freshText(FreshText::AssignUseRange));
    lbl_AssignPlan->setText(rows_ ? freshText(FreshText::AssignPlanFile).arg(planFile_) : QString());
    tbl_AssignPreview->setHeaderLabels({freshText(FreshText::AssignColumnMac), freshText(FreshText::AssignColumnName),
                                        freshText(FreshText::AssignColumnNow), freshText(FreshText::AssignColumnNew),
                                        freshText(FreshText::AssignColumnMask)});
    tbl_AssignPreview->setAccessibleName(freshText(FreshText::AssignPreviewName));
    btn_AssignOK->setText(freshText(FreshText::AssignOk));
    btn_AssignCancel->setText(langText("lang_Log_Cancel"));
    edt_AssignFirst->setAccessibleName(lbl_AssignFirst->text());
    edt_AssignMask->setAccessibleName(lbl_AssignMask->text());
    edt_AssignGateway->setAccessibleName(lbl_AssignGateway->text());
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{chk_AssignDhcp, btn_AssignLoadPlan,
                                                                       btn_AssignUseRange, btn_AssignOK,
                                                                       btn_AssignCancel})
        b->setAccessibleName(b->text());
}

bool AssignAddressesDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    return handled;
}

}  // namespace p7
