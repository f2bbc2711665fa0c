// SPDX-License-Identifier: GPL-3.0-or-later
// The XC page (rztbsht_XCNet): the XB page's base and port groups with the XC names, everything
// shown but the TCP server count and style, the ID type digit in place of the option boxes, no
// cloud group, one save button. XC modules are read and written the way the XC block builders
// write them, so the page maps to XcPageValues.
#pragma once

#include "PageValues.h"
#include "ParamBlocks.h"
#include "Unit_Public.h"

#include <QWidget>

#include <variant>
#include <vector>

class QLineEdit;
class QPushButton;

namespace p7 {

class BaseGroup;
class PortGroup;

class XcPage : public QWidget {
    Q_OBJECT

public:
    explicit XcPage(QWidget* parent = nullptr);

    std::variant<XcPageValues, PageField> values() const;
    // The controls as values, a field that does not read left empty, with every such field.
    XcPageValues valuesAsTyped(std::vector<PageField>* unreadable) const;
    void setValues(const XcPageValues& values);
    // A parameter read shown as on the XB page, with the ID type from the option byte.
    void showParams(const TBaseParam& base, const TarrComParam& ports);
    QString fieldCaption(PageField field) const;

    void SetStaticFieldsEnabled(int index);
    void UpdatePortModeControls();

    QPushButton* saveButton() const { return save_; }

private:
    BaseGroup* base_;
    PortGroup* port_;
    QLineEdit* idType_;
    QPushButton* save_;
};

}  // namespace p7
