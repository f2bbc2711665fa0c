// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter pages' reads and saves. A read shown on a page sets the page's source (whose
// reply filled it, over which channel, with the reply's bytes); the five save buttons build the
// write blocks (or the XA body) from the page on top of those bytes and hand them to the UDP
// service or the serial exchange, after CommandRules said they may go.
#pragma once

#include "CommandRules.h"
#include "ParamBlocks.h"
#include "Unit_Public.h"

#include <QObject>
#include <QString>

#include <optional>

namespace p7 {

class DeviceListView;
class LogPane;
class ParamPane;
class SerialExchange;
class SerialTab;
class TUdpSvr;
struct XaPageValues;

class SaveController : public QObject {
    Q_OBJECT
public:
    struct Parts {
        TUdpSvr* udp = nullptr;          // may be null
        SerialExchange* serial = nullptr; // may be null
        ParamPane* pane = nullptr;
        DeviceListView* devices = nullptr;
        SerialTab* serialTab = nullptr;
        LogPane* logs = nullptr;
    };
    explicit SaveController(const Parts& parts, QObject* parent = nullptr);

    // Whose parameters the shown page holds.
    const PageSource& pageSource() const { return source_; }

public slots:
    // A parameter reply (the UDP service's OnParams, or the serial reply with fromSerial): shown
    // on its page when it belongs to the selected row, or came over the serial line.
    void UdpParams(const p7::TBaseParam& base, const p7::TarrComParam& ports, bool fromSerial,
                   int devKind);
    // A serial XB reply with its base and port blocks, on which a serial save builds.
    void serialXbParams(const p7::TBaseParam& base, const p7::TarrComParam& ports, const p7::Bytes& blocks);
    void UdpCloudParams(const p7::TarrCloudParam& cloud, int devKind);
    // An XA (or serial XC) body read over the serial line.
    void ShowXaReply(const p7::XaPageValues& body);

    // The five save buttons.
    void btn_XBNetSetClick();
    void btn_XCNetSetClick();
    void btn_XASetClick();
    void btn_ComSetClick();
    void btn_XBComSetClick();

signals:
    // The pane is to show this page code (the main window's ShowParamPage).
    void pageWanted(int page);

private:
    void networkSave(SaveButton button);
    std::optional<WriteBlocks> buildXbBlocks();
    std::optional<WriteBlocks> buildXcBlocks();
    void fieldDoesNotConvert(const QString& caption);
    bool serialSaveAllowed(SaveButton button);

    Parts parts_;
    PageSource source_;
};

}  // namespace p7
