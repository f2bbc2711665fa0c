// SPDX-License-Identifier: GPL-3.0-or-later
// "Assign addresses…": the first address, mask, gateway and address type (or a plan file) for
// the chosen modules, and a preview of which module gets which address before anything is sent.
// The preview lists each module (MAC, name now → to be, address now, address to be) in the list's
// order, with the addresses skipped and why; a plan acts on the chosen modules alone: its rows for
// others are listed as not selected, a chosen module without a row as left alone, and a plan's
// rows whose MAC did not answer as not found. The addresses
// are checked on the LAN (the neighbour probe) before OK is offered. OK hands the plan on; the
// dialog opens with open() and deletes itself when it closes.
#pragma once

#include "AddressPlan.h"
#include "Module.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace p7 {

class AddressPlanner;
class NeighbourProbe;

class AssignAddressesDialog : public QDialog {
    Q_OBJECT
public:
    struct Input {
        std::vector<Module> modules;        // the chosen ones, in the list's order
        std::vector<Module> found;          // every module the list holds
        std::vector<Ipv4Subnet> networks;   // the PC's, with their masks
        NeighbourProbe* probe = nullptr;    // may be null: no address is asked then
    };
    enum Column { MacColumn, NameColumn, NowColumn, NewColumn, MaskColumn, ColumnCount };

    explicit AssignAddressesDialog(Input input, QWidget* parent = nullptr);

    // The plan the preview shows, and whether its addresses have been checked.
    const AddressPlan& plan() const { return plan_; }
    bool planReady() const { return ready_; }
    // Reads a plan file instead of the range (the file dialog's choice).
    void loadPlanFile(const QString& path);
    void useRange();
    void applyTexts();

signals:
    void assignWanted(const p7::AddressPlan& plan);

protected:
    // A language switch: the texts in the new language (applyTexts), once the children have
    // taken it (a button box puts Qt's own texts back on its standard buttons).
    bool event(QEvent* event) override;

private:
    void replan();
    void showPlan(const AddressPlan& plan, bool ready);
    // The note under the preview when the new addresses leave this PC's networks or the
    // gateway their subnet.
    void warnAboutReach(const AddressPlan& plan);
    // Widens the dialog until the preview's columns fit.
    void fitPreview();
    void chooseFile();

    Input input_;
    AddressPlan plan_;
    bool ready_ = false;
    std::optional<std::vector<PlanRow>> rows_;  // a plan file's rows instead of the range
    QString planFile_;
    QString problem_;  // what is wrong with the input, shown instead of a plan
    int generation_ = 0;
    QPointer<AddressPlanner> planner_;
    QPointer<QFileDialog> fileDialog_;

    QLabel* lbl_AssignModules;
    QLabel* lbl_AssignFirst;
    QLineEdit* edt_AssignFirst;
    QLabel* lbl_AssignMask;
    QLineEdit* edt_AssignMask;
    QLabel* lbl_AssignGateway;
    QLineEdit* edt_AssignGateway;
    QCheckBox* chk_AssignDhcp;
    QPushButton* btn_AssignLoadPlan;
    QPushButton* btn_AssignUseRange;
    QLabel* lbl_AssignPlan;
    QTreeWidget* tbl_AssignPreview;
    QLabel* lbl_AssignStatus;
    QLabel* lbl_AssignWarning;
    QPushButton* btn_AssignOK;
    QPushButton* btn_AssignCancel;
};

}  // namespace p7
