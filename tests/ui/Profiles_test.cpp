// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles in the main window, offscreen: export of the page's module into a profile that the
// import code reads back, the refusals of export and apply with their reasons, and the dialog
// before a profile is applied (what will change, the identity tick box, both languages).
#include "DialogTestSupport.h"
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "WindowActions.h"

#include "ApplyProfileDialog.h"
#include "BlockBuild.h"
#include "CommandRules.h"
#include "DeviceListView.h"
#include "OwnTexts.h"
#include "ParamBlocks.h"
#include "Profile.h"
#include "ProfilePreview.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace p7;
using namespace p7::profile;
using namespace uitest;

namespace {

const QString MacXB = "00 1A 2B 3C 4D 5E";
const QString MacXC = "00 1A 2B 3C 4D 5F";

TPortParam port(int baud)
{
    TPortParam p;
    p.BaudRate = baud;
    p.DataBits = 8;
    p.Parity = 1;
    p.StopBits = 1;
    p.FlowControl = 1;
    p.LocalPort = 20108;
    p.RemotePort = 20108;
    p.RemoteAddr = "10.77.0.2";
    p.WorkMode = 3;
    p.PackLen = 1024;
    p.TcpSvrCount = 1;
    p.TcpStyle = 1;
    return p;
}

// The dialog of that name that is up now (one closed earlier may linger until the event loop
// that posted its deletion runs again).
template <typename T>
T* shown(const QObject* root, const char* name)
{
    for (T* d : root->findChildren<T*>(QLatin1String(name)))
        if (d->isVisible())
            return d;
    return nullptr;
}

// The preview's rows of a record field (its record name is the row's tooltip).
QList<QTreeWidgetItem*> rowsOf(const QTreeWidget* table, const char* record)
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < table->topLevelItemCount(); ++i)
        if (table->topLevelItem(i)->toolTip(0) == QLatin1String(record))
            rows << table->topLevelItem(i);
    return rows;
}

QStringList namesOf(const QList<FieldChange>& fields)
{
    QStringList names;
    for (const FieldChange& f : fields)
        names << f.name;
    names.sort();
    return names;
}

class ProfileWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.show();
        bindInLoopback(f.udp);  // a read or write goes out there and nowhere else
        addRows(w, {{"10.77.1.10", "xb", MacXB, "2005", KindXB, 0}, {"10.77.1.11", "xc", MacXC, "2005", KindXC, 0}});
    }

    // The XB row clicked and its read answered with a module's reply: the page holds that
    // module, its reply's bytes carry the records.
    void readXb()
    {
        clickRow(w, 0);
        ModuleRecords records;
        records.base.StaticIP = "10.77.1.10";
        records.base.SubnetMask = "255.255.0.0";
        records.base.GatewayIP = "10.77.0.1";
        records.base.UserMAC = MacXB.toStdString();
        records.base.ModName = "mod";
        records.port = port(9600);
        auto built = buildBlocks(KindXB, Bytes(ParamReplyLen, 0), std::nullopt, records, false);
        ASSERT_TRUE(std::holds_alternative<WriteBlocks>(built)) << std::get<QString>(built).toStdString();
        const WriteBlocks& blocks = std::get<WriteBlocks>(built);
        const auto row = deviceList(w)->selectedModule();
        ASSERT_TRUE(row);
        ParamReply reply;
        reply.base = records.base;
        reply.port = records.port;
        reply.bytes = blocks.base;
        reply.bytes.insert(reply.bytes.end(), blocks.port.begin(), blocks.port.end());
        reply.peer = row->ip;
        reply.kind = KindXB;
        saves(w)->UdpReadReply(saves(w)->pendingRead(), *row, reply);
        ASSERT_EQ(shownPage(w), PageXB);
        ASSERT_EQ(child<QLineEdit>(&w, "edt_ModName")->text(), "mod");
    }

    void trigger(const char* item)
    {
        auto* a = w.findChild<QAction*>(item);
        ASSERT_TRUE(a) << item;
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
    }

    QString lastOp() const { return f.opLines().value(f.opLines().size() - 1); }
    QColor lastOpColour() const
    {
        LogView* log = logs(w)->operationLog();
        log->flush();
        return log->lineColour(log->lineCount() - 1);
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // "Apply profile…" of the device menu with the row selected, the file chosen in its dialog.
    ApplyProfileDialog* applyFile(const QString& path)
    {
        deviceMenu(w)->findChild<QAction*>("mni_DevApplyProfile")->trigger();
        auto* chooser = shown<QFileDialog>(&w, "dlg_ApplyProfile");
        if (!chooser) {
            ADD_FAILURE() << "no file dialog";
            return nullptr;
        }
        EXPECT_TRUE(chooser->isVisible());
        EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);  // open(), no loop of its own
        EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptOpen);
        emit chooser->fileSelected(path);  // as its Open button does
        chooser->close();
        return shown<ApplyProfileDialog>(&w, "TFrm_ApplyProfile");
    }

    // The module's records as its reply on the page holds them.
    ModuleRecords pageRecords() const
    {
        const PageSource& s = saves(w)->pageSource();
        const auto records = recordsOfReply(s.paramReply, s.cloudReply);
        EXPECT_TRUE(records);
        return records.value_or(ModuleRecords{});
    }

    MainWindowFixture f;
    TFrm_Main& w = *f.window;
    QTemporaryDir dir;
};

// The page as the user changed it, written as the profile p7ctl import reads: parsed and built
// into blocks on the module's reply by the import's own code, it carries the page's values.
TEST_F(ProfileWindow, ExportWritesThePageAsTheProfileTheImportReads)
{
    readXb();
    typeInto(&w, "edt_ModName", "Exported-1");
    trigger("mni_ExportConfig");
    auto* chooser = shown<QFileDialog>(&w, "dlg_ExportConfig");
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
    const QString path = dir.filePath("module.json");
    chooser->selectFile(path);
    static_cast<QDialog*>(chooser)->accept();
    EXPECT_EQ(lastOp(), " Configuration of module " + MacXB + " exported to " + path);
    EXPECT_EQ(lastOpColour(), logcolour::Green);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(json["kind"].toString(), "XB");
    EXPECT_EQ(json["mac"].toString(), MacXB);
    // The name is the module's own, like its address: it goes into a module only when asked.
    auto parsed = parseProfile(bytes, ApplyOptions{true});
    ASSERT_TRUE(std::holds_alternative<Profile>(parsed)) << profileErrorText(std::get<ProfileError>(parsed)).toStdString();
    const Profile& profile = std::get<Profile>(parsed);
    const PageSource& source = saves(w)->pageSource();
    const auto blocks = profileBlocks(KindXB, source.paramReply, source.cloudReply, profile);
    ASSERT_TRUE(std::holds_alternative<WriteBlocks>(blocks)) << std::get<QString>(blocks).toStdString();
    const auto base = DecodeBaseParam(std::get<WriteBlocks>(blocks).base);
    const auto portBlock = DecodePortParam(std::get<WriteBlocks>(blocks).port);
    ASSERT_TRUE(base && portBlock);
    EXPECT_EQ(base->ModName, "Exported-1");
    EXPECT_EQ(base->GatewayIP, "10.77.0.1");
    EXPECT_EQ(portBlock->BaudRate, 9600);
}

// Export needs a network page of a module: without one, or with a value the page cannot send,
// it writes nothing and says why in red; a file that cannot be written is said with its reason.
TEST_F(ProfileWindow, ExportRefusesWithoutAModulesNetworkPageAndSaysWhyAWriteFailed)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString line;
    } cases[] = {
        {"nothing read", [] {}, " Nothing to export: read a module over the network first."},
        {"a serial read",
         [&] {
             TBaseParam base;
             saves(w)->serialParams(base, {port(9600)});
         },
         " Nothing to export: read a module over the network first."},
        {"the pane hidden after a read",
         [&] {
             readXb();
             w.ShowParamPage(PageNone);
         },
         " Nothing to export: read a module over the network first."},
        {"a name without a GBK form",
         [&] {
             readXb();
             child<QLineEdit>(&w, "edt_ModName")->setText(QString::fromUtf8("\u0E01"));
         },
         " Invalid value, nothing exported: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        logs(w)->clearBoth();
        trigger("mni_ExportConfig");
        EXPECT_TRUE(lastOp().startsWith(c.line)) << lastOp().toStdString();
        EXPECT_EQ(lastOpColour(), logcolour::Red);
        EXPECT_FALSE(shown<QFileDialog>(&w, "dlg_ExportConfig"));
    }

    readXb();
    trigger("mni_ExportConfig");
    auto* chooser = shown<QFileDialog>(&w, "dlg_ExportConfig");
    ASSERT_TRUE(chooser);
    const QString path = dir.filePath("no-such-folder/module.json");
    emit chooser->fileSelected(path);
    chooser->close();
    EXPECT_TRUE(lastOp().startsWith(" The configuration could not be exported to " + path + ": "))
        << lastOp().toStdString();
    EXPECT_EQ(lastOpColour(), logcolour::Red);
    EXPECT_FALSE(QFile::exists(path));
}

// A profile that cannot be read or is no profile is refused with its reason, and no dialog
// opens; without a selected row nothing is asked at all.
TEST_F(ProfileWindow, ApplyRefusesWhatItCannotReadWithTheReason)
{
    trigger("mni_ApplyProfile");
    EXPECT_EQ(lastOp(), " Select a module in the device list first, then apply a profile.");
    EXPECT_EQ(lastOpColour(), logcolour::Red);
    EXPECT_FALSE(shown<QFileDialog>(&w, "dlg_ApplyProfile"));

    selectRow(w, 0);
    struct Case {
        const char* file;
        const char* bytes;  // nullptr: no such file
        QString reason;
    } cases[] = {
        {"missing.json", nullptr, "The profile %1 could not be read: "},
        {"broken.json", "{\"base\": {", "The profile %1 is refused, nothing sent: "},
        {"array.json", "[1, 2]", "The profile %1 is refused, nothing sent: it holds no JSON object"},
        {"kind-number.json", "{\"kind\": 5}", "The profile %1 is refused, nothing sent: \"kind\" is no text"},
        {"xa.json", "{\"kind\": \"XA\"}",
         "The profile %1 is refused, nothing sent: it is a profile of an XA module; only XB and XC profiles can be applied"},
        {"bad-address.json", "{\"kind\": \"XB\", \"base\": {\"StaticIP\": \"300.1.1.1\"}}",
         "The profile %1 is refused, nothing sent: StaticIP"},
        {"no-field.json", "{\"port\": {\"Colour\": 1}}", "The profile %1 is refused, nothing sent: port.Colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = c.bytes ? writeFile(c.file, c.bytes) : dir.filePath(c.file);
        logs(w)->clearBoth();
        EXPECT_FALSE(applyFile(path));
        EXPECT_TRUE(lastOp().startsWith(" " + c.reason.arg(path))) << lastOp().toStdString();
        EXPECT_EQ(lastOpColour(), logcolour::Red);
    }
}

// One module whose reply is on the page: the dialog lists the fields that differ, the module's
// value beside the profile's; the address, MAC and login only when ticked, and OK hands on the
// profile with them or without them.
TEST_F(ProfileWindow, ThePreviewShowsWhatChangesOnThePagesModuleAndIdentityOnlyWhenTicked)
{
    readXb();
    ModuleRecords wanted = pageRecords();
    wanted.base.ModName = "new name";
    wanted.base.StaticIP = "10.77.9.9";
    wanted.port.BaudRate = 115200;
    const QString path = writeFile("profile.json", profileBytes(moduleJson(KindXB, MacXB, wanted)));

    for (bool tick : {false, true}) {
        SCOPED_TRACE(tick);
        ApplyProfileDialog* dialog = applyFile(path);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(child<QLabel>(dialog, "lbl_ProfileModules")->text(), "Module: " + MacXB + " (10.77.1.10)");
        EXPECT_EQ(child<QLabel>(dialog, "lbl_ProfileFields")->text(), "These fields will change:");
        EXPECT_FALSE(child<QLabel>(dialog, "lbl_ProfileKind")->isVisibleTo(dialog));
        // The name is kept as the address is unless ticked.
        EXPECT_EQ(namesOf(dialog->shownFields()), (QStringList{"BaudRate"}));
        auto* table = child<QTreeWidget>(dialog, "tv_ProfileFields");
        ASSERT_EQ(table->topLevelItemCount(), 1);
        EXPECT_FALSE(table->isColumnHidden(1));

        auto* identity = child<QCheckBox>(dialog, "chk_ProfileIdentity");
        EXPECT_TRUE(identity->isEnabled());  // one module: offered
        identity->setChecked(true);
        EXPECT_EQ(namesOf(dialog->shownFields()), (QStringList{"BaudRate", "ModName", "StaticIP"}));
        const QList<QTreeWidgetItem*> named = rowsOf(table, "base.ModName");
        ASSERT_EQ(named.size(), 1);
        EXPECT_TRUE(named[0]->text(0).startsWith("Device Name")) << named[0]->text(0).toStdString();
        EXPECT_EQ(named[0]->text(1), "mod");
        EXPECT_EQ(named[0]->text(2), "new name");
        const QList<QTreeWidgetItem*> address = rowsOf(table, "base.StaticIP");
        ASSERT_EQ(address.size(), 1);
        EXPECT_TRUE(address[0]->text(0).endsWith(" (address/MAC/name/login)")) << address[0]->text(0).toStdString();
        EXPECT_EQ(address[0]->text(1), "10.77.1.10");
        EXPECT_EQ(address[0]->text(2), "10.77.9.9");
        identity->setChecked(tick);
        EXPECT_EQ(dialog->shownFields().size(), tick ? 3 : 1);

        std::optional<Profile> handed;
        std::vector<Module> targets;
        QObject::connect(dialog, &ApplyProfileDialog::applyWanted,
                         [&](const Profile& p, const std::vector<Module>& t) {
                             handed = p;
                             targets = t;
                         });
        QTest::mouseClick(child<QPushButton>(dialog, "btn_ApplyProfileOK"), Qt::LeftButton);
        ASSERT_TRUE(handed);
        EXPECT_EQ(handed->named.contains("StaticIP"), tick);
        EXPECT_EQ(handed->named.contains("UserMAC"), tick);
        EXPECT_EQ(handed->named.contains("ModName"), tick);
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets[0].compactMac(), "001A2B3C4D5E");
        EXPECT_FALSE(shown<ApplyProfileDialog>(&w, "TFrm_ApplyProfile"));
    }
    // No module answers in this loopback subnet: each apply ends with its own line.
    EXPECT_TRUE(waitFor([&] { return f.opLines().filter("): no answer").size() == 2; }, 10000))
        << f.opLines().join('\n').toStdString();
    EXPECT_EQ(f.opLines().filter(QRegularExpression("^ Apply profile .+ — " + MacXB + " \\(10\\.77\\.1\\.10\\): no answer$")).size(), 2)
        << f.opLines().join('\n').toStdString();
}

// A module the page does not hold: the modules are read only before writing, so the dialog lists
// every field the profile sets and says that a module of another kind is skipped. Cancel hands
// nothing on.
TEST_F(ProfileWindow, ForAModuleNotOnThePageThePreviewListsTheProfilesFields)
{
    readXb();
    selectRow(w, 1);  // the XC module, not read
    const QString path = writeFile(
        "xb.json", R"({"kind": "XB", "base": {"ModName": "n", "StaticIP": "10.1.2.3", "Password": "******"},
                       "port": {"BaudRate": 115200}})");
    ApplyProfileDialog* dialog = applyFile(path);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(child<QLabel>(dialog, "lbl_ProfileFields")->text(),
              "Each module is read just before it is written; the profile sets these fields:");
    auto* kind = child<QLabel>(dialog, "lbl_ProfileKind");
    EXPECT_TRUE(kind->isVisibleTo(dialog));
    EXPECT_EQ(kind->text(), "This is a profile of an XB module and the module is an XC: it will be skipped.");
    EXPECT_EQ(namesOf(dialog->shownFields()), (QStringList{"BaudRate"}));
    auto* table = child<QTreeWidget>(dialog, "tv_ProfileFields");
    EXPECT_TRUE(table->isColumnHidden(1));
    ASSERT_EQ(rowsOf(table, "port.BaudRate").size(), 1);
    EXPECT_EQ(rowsOf(table, "port.BaudRate")[0]->text(2), "115200");
    child<QCheckBox>(dialog, "chk_ProfileIdentity")->setChecked(true);
    EXPECT_EQ(namesOf(dialog->shownFields()), (QStringList{"BaudRate", "ModName", "StaticIP"}));

    bool handed = false;
    QObject::connect(dialog, &ApplyProfileDialog::applyWanted, [&] { handed = true; });
    QTest::mouseClick(child<QPushButton>(dialog, "btn_ApplyProfileCancel"), Qt::LeftButton);
    EXPECT_FALSE(handed);
    EXPECT_FALSE(shown<ApplyProfileDialog>(&w, "TFrm_ApplyProfile"));
}

// The items and the dialog in both languages, switched while the dialog is open; every control
// of the dialog has a name a screen reader says, and no text is cut off.
TEST_F(ProfileWindow, TheItemsAndTheDialogSpeakBothLanguages)
{
    readXb();
    const QString path = writeFile("p.json", R"({"base": {"ModName": "n", "DevId": 7}})");
    ApplyProfileDialog* dialog = applyFile(path);
    ASSERT_TRUE(dialog);
    struct Sample {
        QObject* object;
        const char* en;
        const char* cn;
    };
    auto text = [](QObject* o) {
        if (auto* a = qobject_cast<QAction*>(o))
            return a->text();
        if (auto* d = qobject_cast<QDialog*>(o))
            return d->windowTitle();
        if (auto* b = qobject_cast<QAbstractButton*>(o))
            return b->text();
        return qobject_cast<QLabel*>(o)->text();
    };
    const Sample samples[] = {
        {w.findChild<QAction*>("mni_ExportConfig"), "Export configuration…", "导出配置…"},
        {w.findChild<QAction*>("mni_ApplyProfile"), "Apply profile…", "应用配置文件…"},
        {deviceMenu(w)->findChild<QAction*>("mni_DevApplyProfile"), "Apply profile…", "应用配置文件…"},
        {dialog, "Apply profile", "应用配置文件"},
        {dialog->findChild<QCheckBox*>("chk_ProfileIdentity"), "Also address, MAC, name and login", "同时写入地址、MAC、名称和登录名密码"},
        {dialog->findChild<QLabel*>("lbl_ProfileFields"), "These fields will change:", "将改变以下参数："},
        {dialog->findChild<QPushButton*>("btn_ApplyProfileOK"), "OK", "确定"},
        {dialog->findChild<QPushButton*>("btn_ApplyProfileCancel"), "Cancel", "取消"},
    };
    const QStringList controls{"lbl_ProfileFile", "lbl_ProfileModules", "lbl_ProfileFields", "tv_ProfileFields",
                               "chk_ProfileIdentity", "btn_ApplyProfileOK", "btn_ApplyProfileCancel"};
    for (bool chinese : {true, false}) {
        SCOPED_TRACE(chinese);
        w.switchLanguage(chinese);
        for (const Sample& s : samples) {
            ASSERT_TRUE(s.object);
            EXPECT_EQ(text(s.object), QString::fromUtf8(chinese ? s.cn : s.en));
        }
        EXPECT_EQ(child<QTreeWidget>(dialog, "tv_ProfileFields")->headerItem()->text(2),
                  chinese ? QString::fromUtf8("配置文件的值") : QString("Profile"));
        for (const QString& name : controls) {
            auto* control = dialog->findChild<QWidget*>(name);
            ASSERT_TRUE(control) << name.toStdString();
            EXPECT_FALSE(control->accessibleName().isEmpty()) << name.toStdString();
        }
        EXPECT_EQ(child<QTreeWidget>(dialog, "tv_ProfileFields")->accessibleName(),
                  chinese ? QString::fromUtf8("将改变的参数") : QString("Fields to change"));
        expectTextsFit(dialog, {"chk_ProfileIdentity", "btn_ApplyProfileOK", "btn_ApplyProfileCancel",
                                "lbl_ProfileFile", "lbl_ProfileFields"});
    }
    dialog->reject();
}

// The preview speaks the page's words in both languages: field captions and list items as the
// page shows them (the record's name stays in the tooltip), and it names every target module and
// why one will be skipped.
TEST_F(ProfileWindow, ThePreviewShowsCaptionsAndItemsAndNamesTheModulesSkipped)
{
    readXb();
    ModuleRecords wanted = pageRecords();
    wanted.port.Parity = 3;    // EVEN (the module has NONE)
    wanted.port.WorkMode = 1;  // TCP Client (the module has TCP Server)
    const QString path = writeFile("terms.json", profileBytes(moduleJson(KindXB, MacXB, wanted)));
    ApplyProfileDialog* dialog = applyFile(path);
    ASSERT_TRUE(dialog);
    auto* table = child<QTreeWidget>(dialog, "tv_ProfileFields");
    const auto rowOf = [&](const char* record) { return rowsOf(table, record).value(0); };
    const struct {
        const char* record;
        const char* captionEn;
        const char* captionCn;
        QString before;
        QString after;
    } rows[] = {
        {"port.Parity", "Parity", "校验", "NONE", "EVEN"},
        {"port.WorkMode", "Module work mode", "模块工作方式", "TCP Server", "TCP Client"},
    };
    for (bool chinese : {false, true}) {
        SCOPED_TRACE(chinese);
        w.switchLanguage(chinese);
        ASSERT_EQ(table->topLevelItemCount(), 2);
        for (const auto& r : rows) {
            QTreeWidgetItem* row = rowOf(r.record);
            ASSERT_TRUE(row) << r.record;
            EXPECT_EQ(row->text(0), QString::fromUtf8(chinese ? r.captionCn : r.captionEn)) << r.record;
            EXPECT_FALSE(row->text(0).contains('.')) << row->text(0).toStdString();
            EXPECT_EQ(row->text(1), r.before);
            EXPECT_EQ(row->text(2), r.after);
        }
    }
    w.switchLanguage(false);
    dialog->reject();

    // Three modules selected: the XB module is written, the XC and the old one are skipped, each
    // with its reason.
    addRows(w, {{"10.77.1.12", "old", "00 1A 2B 3C 4D 60", "2001", KindNone, 0}});
    deviceList(w)->selectAll();
    dialog = applyFile(path);
    ASSERT_TRUE(dialog);
    const QStringList lines = child<QPlainTextEdit>(dialog, "edt_ProfileTargets")->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    const struct {
        const char* mac;
        const char* reason;  // empty: written
    } targets[] = {{"00 1A 2B 3C 4D 5E", ""},
                   {"00 1A 2B 3C 4D 5F", "skipped: an XC module, the profile is for XB"},
                   {"00 1A 2B 3C 4D 60", "skipped: its firmware is too old to take commands"}};
    for (const auto& t : targets) {
        const QStringList line = lines.filter(t.mac);
        ASSERT_EQ(line.size(), 1) << t.mac;
        EXPECT_EQ(line[0].contains("skipped"), *t.reason != 0) << line[0].toStdString();
        if (*t.reason)
            EXPECT_TRUE(line[0].endsWith(t.reason)) << line[0].toStdString();
    }
    dialog->reject();
}

}  // namespace
