// SPDX-License-Identifier: GPL-3.0-or-later
// The XB page (rztbsht_XC): base group with the eight option boxes, port group, cloud group and
// the two save buttons. It maps its controls to and from XbPageValues and does nothing else; the
// window decides when to show a read and what to do with the values.
#pragma once

#include "PageValues.h"
#include "ParamBlocks.h"
#include "Unit_Public.h"

#include <QWidget>

#include <array>
#include <variant>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace p7 {

class BaseGroup;
class PortGroup;

class XbPage : public QWidget {
    Q_OBJECT

public:
    explicit XbPage(QWidget* parent = nullptr);

    // The controls as values, or the first free-text field holding a character without a GBK
    // form.
    std::variant<XbPageValues, PageField> values() const;
    // The controls as values, a field that does not read left empty, with every such field.
    XbPageValues valuesAsTyped(std::vector<PageField>* unreadable) const;
    void setValues(const XbPageValues& values);

    // A parameter read shown as the XB steps of UdpParams do: base fields always, the port group
    // only for exactly one port record; flow control and baud-rate sync stay as they were for
    // values they do not know.
    void showParams(const TBaseParam& base, const TarrComParam& ports);
    // The cloud ID and code, for exactly one cloud record.
    void showCloud(const TarrCloudParam& clouds);
    // A module that sent no cloud reply: the fields go back to their placeholders, so nothing of
    // another module's cloud login stays on the page.
    void showNoCloud();
    // The cloud fields that still hold their placeholder.
    std::vector<PageField> cloudFieldsAtPlaceholder() const;

    // The caption a field's label shows now, without " ★"; empty for a field the page lacks.
    QString fieldCaption(PageField field) const;

    void SetStaticFieldsEnabled(int index);
    void UpdatePortModeControls();

    QPushButton* netSaveButton() const { return netSave_; }
    QPushButton* serialSaveButton() const { return serialSave_; }

private:
    void fillOwnControls(const XbPageValues& values);  // all but the two groups
    void setChecks(const RzChecks& checks);

    BaseGroup* base_;
    PortGroup* port_;
    std::array<QCheckBox*, 8> checks_;
    QGroupBox* cloud_;
    QLineEdit* cloudId_;
    QLineEdit* cloudPswd_;
    QLabel* cloudIdLabel_;
    QLabel* cloudPswdLabel_;
    QPushButton* netSave_;
    QPushButton* serialSave_;
};

}  // namespace p7
