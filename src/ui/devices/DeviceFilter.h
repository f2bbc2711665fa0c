// SPDX-License-Identifier: GPL-3.0-or-later
// The filter above the device list: it keeps in view the rows whose address, name, MAC (with or
// without spaces) or version contains the typed text, ignoring case, and hides the others (rows
// of the model stay rows of the view, so every command still finds its row). A hidden row is no
// longer selected. The count line under the list says how many rows are shown of how many, the
// status bar how many are selected. Rows that arrive or move (a sort) are filtered as they come.
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;

namespace p7 {

class DeviceListView;
struct DeviceRow;

class DeviceFilter : public QObject {
    Q_OBJECT
public:
    // edit: the filter field; count: the line under the list; selected: the status bar's panel.
    DeviceFilter(DeviceListView* view, QLineEdit* edit, QLabel* count, QLabel* selected, QObject* parent = nullptr);

    // Whether the row holds the text (an empty text: every row).
    static bool matches(const DeviceRow& row, const QString& text);
    int shownCount() const { return shown_; }
    // The status bar's panel that says how many rows are selected (made after the filter).
    void setSelectedPanel(QLabel* panel);
    // The placeholder, the accessible names and both counts in the current language.
    void applyTexts();

protected:
    // A language switch reaching the window: the texts in the new language (applyTexts).
    bool event(QEvent* event) override;

private:
    void reapply();
    void dropHidden();
    void showCounts();
    void showSelected(int count);

    DeviceListView* view_;
    QLineEdit* edit_;
    QLabel* count_;
    QLabel* selected_;
    int shown_ = 0;
    int selectedCount_ = 0;
};

}  // namespace p7
