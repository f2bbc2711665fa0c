// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter pages' reads and saves. A read of a row is a request of the UDP service; only its
// own reply fills a page, once, and sets the page's source (whose reply filled it, over which
// channel, with the reply's bytes). The five save buttons build the write blocks (or the XA body)
// from the page on top of those bytes and hand them to the UDP service or the serial exchange,
// after CommandRules said they may go; a save that does not go says why in a red line. A page
// that holds another module than the selected row is shown greyed.
#pragma once

#include "CommandRules.h"
#include "EditMerge.h"
#include "ModuleRegistry.h"
#include "ModuleBatch.h"
#include "ModuleRequest.h"
#include "ParamBlocks.h"
#include "Unit_Public.h"
#include "XaBody.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <variant>
#include <optional>
#include <vector>

class QWidget;

namespace p7 {

class DeviceListView;
class LogPane;
class ParamPane;
class SerialExchange;
class SerialTab;
class TUdpSvr;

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
        ModuleRegistry* registry = nullptr;  // may be null: then no page goes stale
    };
    explicit SaveController(const Parts& parts, QObject* parent = nullptr);

    // Whose parameters the shown page holds.
    const PageSource& pageSource() const { return source_; }
    // The read whose reply may fill a page (0: none awaited).
    RequestId pendingRead() const { return pendingRead_; }
    // The network save under way (null: none): a batch of one, read then write.
    ModuleBatch* pendingSave() const { return saveBatch_; }
    // The page holds another module than the selected row (or no single row is selected).
    bool pageIsOtherModules() const { return otherModule_; }
    // An operation changed the page's module since the page was filled: why (None: it is current).
    ChangeReason pageStale() const { return stale_; }
    // The question when the module changed since its page was read (null: none open).
    QMessageBox* changedQuestion() const { return changedQuestion_; }
    // A serial save is reading the module again before it writes.
    bool serialSaveReading() const { return serialSave_.has_value(); }

    // Asks for the login a module refused, then go() (null: nothing more): the credentials
    // dialog's part. Without one the refusal is only signalled.
    using LoginAsker = std::function<void(const std::vector<Module>&, std::function<void()>)>;
    void setLoginAsker(LoginAsker asker) { loginAsker_ = std::move(asker); }

    // Reads the module; an earlier read still waiting is forgotten.
    void readRow(const Module& row);

public slots:
    // lv_DevClick: the selected row's module is read (a click, Enter, the device menu's read).
    // A module of another family is reported; with no row selected the pane hides.
    void lv_DevClick();
    // A serial read's parameters, shown on the XB page.
    void serialParams(const p7::TBaseParam& base, const p7::TarrComParam& ports);
    // A serial XB reply with its base and port blocks, on which a serial save builds.
    void serialXbParams(const p7::TBaseParam& base, const p7::TarrComParam& ports, const p7::Bytes& blocks);
    // The UDP service's answers to this controller's read, and the end of its requests.
    void UdpReadReply(p7::RequestId id, const p7::Module& target, const p7::ParamReply& reply);
    void UdpReadCloud(p7::RequestId id, const p7::Module& target, const p7::ParamReply& reply);
    void requestDone(const p7::RequestResult& result);
    // The selected rows changed: a network page is greyed unless the one selected row is its module.
    void selectionChanged();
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
    // The module refused the login of this controller's read or save (when no login asker was
    // given: the asker otherwise opens the credentials dialog, naming it).
    void loginRejected(const p7::Module& module);
    // A network page now holds what its module has: a read filled it or a save sent it.
    void pageSettled();

private:
    void networkSave(SaveButton button);
    // The page's save, once the page's values are built into blocks: what the user changed is
    // found, the module read again, and only that written over the fresh reply.
    void startSave(const Module& row, const WriteBlocks& blocks);
    struct SaveDraft;
    void runSave(const SaveDraft& draft);
    void saveDone(ModuleBatch* batch, const SaveDraft& draft);
    void askModuleChanged(const SaveDraft& draft, const ParamReply& fresh, const EditMerge& merge);
    // The question itself, for every save: who changed, which fields the module and the user
    // changed, and what Write mine and Reload do (Cancel writes nothing).
    void askChanged(const QString& who, const QStringList& changed, const QStringList& edited,
                    const QStringList& both, std::function<void()> writeMine, std::function<void()> reload);
    // The serial saves (SaveControllerSerial.cpp): the module read again over the line, then only
    // what the user changed written over that reply.
    void startSerialXaSave(const XaPageValues& values);
    void startSerialXbSave(const XbPageValues& values);
    struct SerialDraft;
    void runSerialSave(const SerialDraft& draft);
    void serialSaveRead();
    // The module changed since the page was read: said, and asked (accept takes the fresh read).
    void askSerialChanged(const SerialDraft& draft, const QStringList& changed,
                          const QStringList& edited, const QStringList& both,
                          std::function<void(SerialDraft&)> accept, std::function<void()> reload);
    void writeSerialXa(const SerialDraft& draft, const XaPageValues& fresh);
    struct FreshXb;
    void writeSerialXb(const SerialDraft& draft, const FreshXb& fresh);
    QString serialWho() const;
    // The page shows what a save wrote: its fields over the module's fresh reply.
    void showWritten(const BatchBlocks& blocks);
    // The blocks a save writes on the module's fresh reply, or why it writes nothing yet.
    std::variant<BatchBlocks, QString> saveBlocks(const SaveDraft& draft, const ParamReply& fresh);
    // Fills the page from a network read's reply and makes it the page's source.
    void fillFromReply(const Module& target, const ParamReply& reply);
    // The registry's news of a module: the page of a module an operation changed goes stale.
    void recordChanged(const Module& module, ChangeReason reason);
    void markGreyed();
    // The module refused the login of this controller's read (read again after OK) or save.
    void loginRefused(const Module& module, bool readAgain);
    std::optional<WriteBlocks> buildXbBlocks();
    std::optional<WriteBlocks> buildXcBlocks();
    void fieldDoesNotConvert(const QString& caption);
    void refuseFields(QWidget* page, int kind, const std::vector<PageField>& fields,
                      const std::function<QString(PageField)>& caption);
    void refuse(const QString& line);
    bool serialSaveAllowed(SaveButton button);
    void setPageSource(const PageSource& source);
    void markOtherModule(bool other);
    QString pageOwnerText() const;

    Parts parts_;
    PageSource source_;
    RequestId pendingRead_ = 0;
    std::optional<Module> readModule_;  // whose read is pending
    LoginAsker loginAsker_;
    // A save: the records the page was filled from, the page's, and those of the module the user
    // has accepted as its own (its fill, or the fresh read a question named).
    struct SaveDraft {
        Module target;
        profile::ModuleRecords origin;
        profile::ModuleRecords page;
        profile::ModuleRecords accepted;
    };
    QPointer<ModuleBatch> saveBatch_;
    // What the save's read found when the module had changed: the question's matter.
    std::optional<std::pair<ParamReply, EditMerge>> changed_;
    QPointer<QMessageBox> changedQuestion_;
    // A serial save: for the XA body, the values the page was filled from, holds and the module
    // as the user accepted it; for XB, the same as records.
    struct SerialDraft {
        bool xa = false;
        XaPageValues xaOrigin, xaPage, xaAccepted;
        profile::ModuleRecords origin, page, accepted;
    };
    std::optional<SerialDraft> serialSave_;  // its read runs: the reply is the save's, not the page's
    std::optional<XaPageValues> freshXa_;
    struct FreshXb {
        TBaseParam base;
        TarrComParam ports;
        Bytes blocks;
    };
    std::optional<FreshXb> freshXb_;
    std::optional<XaPageValues> xaOrigin_;  // the body that filled the XA page, or that a save wrote
    bool otherModule_ = false;
    ChangeReason stale_ = ChangeReason::None;
};

}  // namespace p7
