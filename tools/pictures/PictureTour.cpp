// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureTour.h"

#include "SerialModuleProcess.h"

#include "BatchResults.h"
#include "BatchResultsModel.h"
#include "DemoModules.h"
#include "ChangeHistory.h"
#include "DemoProcess.h"
#include "ModuleBatch.h"
#include "DeviceListView.h"
#include "HistoryAction.h"
#include "HistoryWindow.h"
#include "SaveController.h"
#include "MainWindowFixture.h"
#include "ResetQuestion.h"
#include "UiText.h"
#include "Unit_About.h"
#include "Unit_Pswd.h"
#include "frmUpgrade.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace pictures {

namespace {

using p7::TFrm_Main;

// The demo's modules the pages are read from, by the names p7sim demo gives them.
const QString DemoXbName = p7::demo::NameOf(p7::demo::CloudXB);
const QString DemoXcName = p7::demo::NameOf(p7::demo::PlainXC);
const QString DemoPlainXbName = p7::demo::NameOf(p7::demo::PlainXB);
const QString DemoCloudId = QLatin1String(p7::demo::CloudId);
// The search counts as complete when the list has exactly this many rows.
constexpr int DemoModuleCount = p7::demo::ModuleCount;

// An upgrade of the demo's image takes about a second; its picture is taken half-way.
constexpr int UpgradeTimeoutMs = 20000;
// Both bounds are inclusive values of the upgrade's progress bar: 20 and 80 are accepted, 19 and
// 81 are not. The wide band lets a polled condition catch a bar that keeps moving.
constexpr int ShownProgressFrom = 20;
constexpr int ShownProgressTo = 80;
// Time for texts and layouts to settle after a switch or a read before a picture is taken.
constexpr int SettleMs = 150;

// Looks through the whole tree below root for a child of type T with this object name. A null root
// gives null, so callers may pass a window that is not there and get the same result as for a
// missing child.
template <typename T>
T* find(const QObject* root, const char* name)
{
    return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// The error text of a step whose widget or action was not found. The helpers here report by
// string: empty for success, anything else as the reason the step failed.
QString missing(const char* name)
{
    return QStringLiteral("the window has no %1").arg(QLatin1String(name));
}

// The tag that ends a picture's file name and appears in step titles, such as "zh" in
// main-xb-zh.png.
QString language(bool chinese)
{
    return chinese ? QStringLiteral("zh") : QStringLiteral("en");
}

// A grab of one colour is a window that was never drawn.
bool singleColour(const QImage& image)
{
    // In RGB32 each pixel is one 32-bit QRgb, which is what lets the loop read a scan line as an
    // array of QRgb. The image must not be null, as pixel(0, 0) is read at once; shoot() checks
    // that first.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = rgb.pixel(0, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

int rowNamed(const TFrm_Main& w, const QString& name)
{
    const auto& rows = uitest::deviceList(w)->deviceModel()->rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Sends a real mouse click to the middle of the button, found by object name. A hidden or disabled
// button would swallow the click without a sign, so it is reported here by name instead of showing
// up later as a wait that times out.
QString click(QWidget* root, const char* button)
{
    auto* b = find<QPushButton>(root, button);
    if (!b)
        return missing(button);
    if (!b->isVisible() || !b->isEnabled())
        return QStringLiteral("%1 cannot be clicked").arg(QLatin1String(button));
    QTest::mouseClick(b, Qt::LeftButton);
    return {};
}

// Triggers a menu item directly, without opening its menu. The item's enabled state is taken as it
// stands, and an item that is switched off is an error of the step.
QString trigger(QWidget* root, const char* item)
{
    auto* a = find<QAction>(root, item);
    if (!a)
        return missing(item);
    if (!a->isEnabled())
        return QStringLiteral("%1 is switched off").arg(QLatin1String(item));
    a->trigger();
    return {};
}

// A click on a tab of the search pane, as on its tab bar: the parameter pane closes.
QString chooseSearchTab(TFrm_Main& w, int tab)
{
    auto* tabs = find<QTabWidget>(&w, "rzpgcntrl_Srch");
    if (!tabs)
        return missing("rzpgcntrl_Srch");
    // The signal is emitted directly because it also stands for a click on the tab that is already
    // current, where currentChanged would stay silent. The tour needs that case to get from an
    // open parameter pane back to the narrow window.
    emit tabs->tabBar()->tabBarClicked(tab);
    return {};
}

// A missing edit reads as an empty string, not as an error. In a wait condition this means "not
// yet", so a wrong object name ends in the step's timeout.
QString text(const QWidget* root, const char* edit)
{
    const auto* e = find<QLineEdit>(root, edit);
    return e ? e->text() : QString();
}

}  // namespace

// Only stores the settings and passes the runner's end on as the tour's own finished. No process
// or window exists before start().
PictureTour::PictureTour(QString simProgram, const QDir& outDir, QObject* parent)
    : QObject(parent), simProgram_(std::move(simProgram)), outDir_(outDir)
{
    connect(&steps_, &StepRunner::finished, this, &PictureTour::finished);
}

PictureTour::~PictureTour()
{
    // The windows before the modules they talk to.
    windows_.reset();
    xaModule_.reset();
    demo_.reset();
}

// Sets the environment, queues the whole tour and then lets the runner go. The variables come
// before the demo process is made, so that a process inheriting the environment sees them. The
// order of the add calls is the order of the tour, and later parts build on the state that earlier
// ones leave behind.
void PictureTour::start()
{
    // The demo publishes where its modules are; in a file of its own, so a "p7config --demo"
    // running beside it keeps its own.
    qputenv("P7_DEMO_FILE", demoFileDir_.filePath(QStringLiteral("demo.json")).toLocal8Bit());
    // The second language's search follows the first one's restart of every module at once.
    qputenv("P7SIM_DEMO_RESTART_MS", "0");
    // What the tour changes on the modules is the change history's picture.
    p7::history::setUp(QStringLiteral("p7config"), demoFileDir_.filePath(QStringLiteral("history.jsonl")));
    demo_ = std::make_unique<p7::DemoProcess>(simProgram_);
    // A failure can arrive at any moment between steps, so it is only noted here; the step that
    // waits for the modules turns it into its error.
    connect(demo_.get(), &p7::DemoProcess::failed, this, [this](const QString& why) { demoError_ = why; });

    steps_.act(QStringLiteral("start the demo's modules"), [this] {
        demo_->start();
        return QString();
    });
    // The wait ends on success and on failure alike, and the action then tells them apart. Without
    // the error in the condition, a demo that failed at once would still use up the whole timeout.
    // The extra second beyond StartTimeoutMs leaves the process time to report its own reason
    // first.
    steps_.add(QStringLiteral("the demo's modules run"),
               [this] { return demo_->isReady() || !demoError_.isEmpty(); },
               [this] {
                   if (!demoError_.isEmpty())
                       return demoError_;
                   // The windows are made only now because they need demo_->info(), which belongs
                   // to running modules. No step queued before this one may touch windows_.
                   windows_ = std::make_unique<uitest::MainWindowFixture>("[System]\r\nLanguage=0\r\n",
                                                                          demo_->info());
                   windows_->window->show();
                   return QString();
               },
               p7::DemoProcess::StartTimeoutMs + 1000);
    steps_.waitUntil(QStringLiteral("the main window shows"), [this] { return windows_->window->isVisible(); });
    addNetworkTour(false);
    addRangeTour(false);
    // The first pass runs in the language the settings start with; this single switch turns the
    // same windows to Chinese for the second pass. Nothing switches them back, so a step added
    // after it is in Chinese until the serial tour makes new windows.
    addLanguageSwitch(true);
    addNetworkTour(true);
    addRangeTour(true);
    addSerialTour();
    steps_.start();
}

// Triggers the language's menu item and waits for its check mark, then lets the texts settle. The
// item is addressed by object name, which stays the same whatever language the menu shows.
void PictureTour::addLanguageSwitch(bool chinese)
{
    const char* item = chinese ? "mni_Cn" : "mni_En";
    steps_.act(QStringLiteral("choose %1").arg(QLatin1String(item)),
               [this, item] { return trigger(windows_->window, item); });
    steps_.waitUntil(QStringLiteral("the windows speak %1").arg(language(chinese)), [this, item] {
        auto* a = find<QAction>(windows_->window, item);
        return a && a->isChecked();
    });
    steps_.pause(SettleMs);
}

void PictureTour::addNetworkTour(bool chinese)
{
    auto w = [this]() -> TFrm_Main& { return *windows_->window; };

    // Narrow: the search tab chosen again closes the parameter pane; the search fills the list.
    steps_.act(QStringLiteral("choose the network tab"), [w] { return chooseSearchTab(w(), 0); });
    steps_.waitUntil(QStringLiteral("the narrow window"), [w] { return uitest::shownPage(w()) == p7::PageNone; });
    steps_.act(QStringLiteral("search"), [w] { return click(&w(), "btn_Search"); });
    steps_.waitUntil(QStringLiteral("the demo's modules listed"), [w] {
        return uitest::deviceList(w())->deviceModel()->rowCount() == DemoModuleCount;
    });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the narrow window"),
               [this, w, chinese] { return shoot(&w(), QStringLiteral("main-narrow"), chinese); });

    // The XB module with its cloud block, then the XC module, each read by a click on its row.
    struct Read {
        QString module;
        int page;
        const char* nameEdit;
        const char* picture;
    };
    for (const Read& r : {Read{DemoXbName, p7::PageXB, "edt_ModName", "main-xb"},
                          Read{DemoXcName, p7::PageXC, "edt_ModNameXC", "main-xc"}}) {
        steps_.act(QStringLiteral("click the row of %1").arg(r.module), [w, r] {
            const int row = rowNamed(w(), r.module);
            if (row < 0)
                return QStringLiteral("no row for %1").arg(r.module);
            p7::DeviceListView* list = uitest::deviceList(w());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(row, 0)).center());
            return QString();
        });
        steps_.waitUntil(QStringLiteral("the page of %1").arg(r.module), [w, r] {
            return uitest::shownPage(w()) == r.page && text(&w(), r.nameEdit) == r.module &&
                   (r.page != p7::PageXB || text(&w(), "edtCloudIdXB") == DemoCloudId);
        });
        steps_.pause(SettleMs);
        steps_.act(QStringLiteral("picture of %1").arg(QLatin1String(r.picture)),
                   [this, w, r, chinese] { return shoot(&w(), QLatin1String(r.picture), chinese); });
    }

    // The same window maximised: the list and the logs take the room, the pane keeps its width.
    // A virtual X server has no window manager to size a maximised window: the screen's room is
    // given to it as the manager would.
    auto opened = std::make_shared<QSize>();
    steps_.act(QStringLiteral("maximise the window"), [w, opened] {
        *opened = w().size();
        w().showMaximized();
        if (const QScreen* screen = w().screen())
            w().resize(screen->availableGeometry().size());
        return QString();
    });
    steps_.waitUntil(QStringLiteral("the maximised window"), [w] {
        const QScreen* screen = w().screen();
        return screen && w().width() >= screen->availableGeometry().width() - 16;
    });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the maximised window"),
               [this, w, chinese] { return shoot(&w(), QStringLiteral("main-maximised"), chinese); });
    steps_.act(QStringLiteral("restore the window"), [w, opened] {
        w().showNormal();
        w().resize(*opened);
        return QString();
    });
    steps_.waitUntil(QStringLiteral("the window at its size again"),
                     [w, opened] { return !w().isMaximized() && w().size() == *opened; });

    // Another row selected without reading it (as the arrow keys select): the XC page stays on,
    // greyed, as the page of another module than the selected row.
    steps_.act(QStringLiteral("select the row of %1 without reading it").arg(DemoPlainXbName), [w] {
        p7::DeviceListView* list = uitest::deviceList(w());
        const int row = rowNamed(w(), DemoPlainXbName);
        if (row < 0)
            return QStringLiteral("no row for %1").arg(DemoPlainXbName);
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return uitest::saves(w())->pageIsOtherModules() ? QString()
                                                  : QStringLiteral("the page is not marked as another module's");
    });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of a page of another module"),
               [this, w, chinese] { return shoot(&w(), QStringLiteral("main-other-module"), chinese); });
    steps_.act(QStringLiteral("select the row of %1 again").arg(DemoXcName), [w] {
        p7::DeviceListView* list = uitest::deviceList(w());
        list->selectionModel()->select(list->model()->index(rowNamed(w(), DemoXcName), 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return uitest::saves(w())->pageIsOtherModules() ? QStringLiteral("the page is still marked") : QString();
    });

    // The list sorted by name (a click on its header) with several rows selected by Ctrl+click;
    // then the XC row alone again, as the steps below expect.
    auto ctrlClick = [w](int row) {
        p7::DeviceListView* list = uitest::deviceList(w());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualRect(list->model()->index(row, 0)).center());
    };
    steps_.act(QStringLiteral("sort the list by name"), [w] {
        p7::DeviceListView* list = uitest::deviceList(w());
        QHeaderView* head = list->header();
        const int col = p7::DeviceListModel::ColName;
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {},
                          QPoint(head->sectionViewportPosition(col) + head->sectionSize(col) / 2, head->height() / 2));
        return list->deviceModel()->sortColumn() == col ? QString() : QStringLiteral("the list is not sorted");
    });
    steps_.act(QStringLiteral("select several rows"), [w, ctrlClick] {
        const int xb = rowNamed(w(), DemoXbName);
        if (xb < 0)
            return QStringLiteral("no row for %1").arg(DemoXbName);
        ctrlClick(xb);
        const int last = uitest::deviceList(w())->deviceModel()->rowCount() - 1;
        if (last != xb && last != rowNamed(w(), DemoXcName))
            ctrlClick(last);
        return uitest::deviceList(w())->selectedDevices().size() >= 2 ? QString() : QStringLiteral("one row selected");
    });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the sorted list with several rows selected"),
               [this, w, chinese] { return shoot(&w(), QStringLiteral("main-list-selected"), chinese); });
    steps_.act(QStringLiteral("click the row of %1 alone").arg(DemoXcName), [w] {
        p7::DeviceListView* list = uitest::deviceList(w());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(rowNamed(w(), DemoXcName), 0)).center());
        return list->selectedDevice() ? QString() : QStringLiteral("no single row selected");
    });
    steps_.waitUntil(QStringLiteral("the page of %1 again").arg(DemoXcName),
                     [w] { return uitest::shownPage(w()) == p7::PageXC; });

    // The question before a factory reset of the XC module (its row is selected), answered No.
    auto question = [w]() -> p7::ResetQuestion* {
        for (p7::ResetQuestion* q : w().findChildren<p7::ResetQuestion*>())
            if (q->isVisible())
                return q;
        return nullptr;
    };
    steps_.act(QStringLiteral("choose mni_Reset"), [w] { return trigger(uitest::deviceMenu(w()), "mni_Reset"); });
    steps_.waitUntil(QStringLiteral("the reset question shows"), [question] { return question() != nullptr; });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the reset question"), [this, question, chinese] {
        return shoot(question(), QStringLiteral("reset-question"), chinese);
    });
    steps_.act(QStringLiteral("cancel the reset"), [question] { return click(question(), "btn_ResetCancel"); });
    steps_.waitUntil(QStringLiteral("the reset question closed"), [question] { return question() == nullptr; });

    // The XC module upgraded from the device menu: half-way, and done.
    auto up = [this]() -> p7::Tfrm_Upgrade& { return windows_->windows->upgrade(); };
    steps_.act(QStringLiteral("choose mni_FirmwareUp"), [w] { return trigger(uitest::deviceMenu(w()), "mni_FirmwareUp"); });
    steps_.waitUntil(QStringLiteral("the upgrade window shows"), [up] { return up().isVisible(); });
    steps_.act(QStringLiteral("start the upgrade"), [up] { return click(&up(), "btn_Program"); });
    steps_.add(
        QStringLiteral("the upgrade half-way"),
        [up] {
            const auto* bar = find<QProgressBar>(&up(), "pb1");
            return up().attemptRunning() && bar && bar->value() >= ShownProgressFrom &&
                   bar->value() <= ShownProgressTo;
        },
        [this, up, chinese] { return shoot(&up(), QStringLiteral("upgrade-running"), chinese); },
        UpgradeTimeoutMs);
    steps_.waitUntil(
        QStringLiteral("the upgrade succeeded"),
        [up] {
            const auto* status = find<QLabel>(&up(), "lbl_Info");
            return !up().attemptRunning() && status && status->text() == p7::langText("lang_Hint_UpSuccess");
        },
        UpgradeTimeoutMs);
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of the finished upgrade"),
               [this, up, chinese] { return shoot(&up(), QStringLiteral("upgrade-done"), chinese); });
    steps_.act(QStringLiteral("close the upgrade window"), [up] { return click(&up(), "btn_Exit"); });
    steps_.waitUntil(QStringLiteral("the upgrade window closed"), [up] { return !up().isVisible(); });

    addOpenDialog("mni_Pswd", [this]() -> QDialog* { return &windows_->windows->pswd(); }, "btn_Cancel", "pswd",
                  chinese);
    addOpenDialog("mni_About", [this]() -> QDialog* { return &windows_->windows->about(); }, "btn_About_Yes",
                  "about", chinese);
    addFreshModules(chinese);
    addResultsWindow(chinese);
    addWindowEdges(chinese);
    // What the tour did so far (an upgrade, restarts), in File > Change history.
    addOpenDialog(
        "mni_History", [this]() -> QDialog* { return windows_->window->findChild<p7::HistoryAction*>()->historyWindow(); },
        "btn_HistoryClose", "history", chinese);
    addBackupsTour(chinese);
}

// Every listed module restarted in one batch, its results window shown: done, the module whose
// login is not the factory one, the one whose firmware takes no commands.
void PictureTour::addResultsWindow(bool chinese)
{
    steps_.act(QStringLiteral("restart every listed module"), [this] {
        TFrm_Main& w = *windows_->window;
        std::vector<p7::Module> targets;
        QStringList names;
        for (const p7::DeviceRow& row : uitest::deviceList(w)->deviceModel()->rows()) {
            targets.push_back(row.module);
            names << row.name;
        }
        auto* batch = new p7::ModuleBatch(windows_->udp, std::move(targets), &w);
        results_ = new p7::BatchResultsWindow(*batch, names, p7::ResultsCommand(p7::WindowText::CommandRestart), &w);
        batch->setParent(results_);
        results_->show();
        batch->runCommand(p7::CmdRestart);
        return QString();
    });
    steps_.waitUntil(QStringLiteral("every restart has its outcome"),
                     [this] { return results_->source().isFinished(); }, p7::DefaultAnswerWaitMs + 3000);
    steps_.pause(p7::BatchResultsModel::FlushMs + SettleMs);
    steps_.act(QStringLiteral("picture of the results window"),
               [this, chinese] { return shoot(results_, QStringLiteral("results"), chinese); });
    steps_.act(QStringLiteral("close the results window"), [this] {
        const QString error = click(results_, "btn_Close");
        results_->deleteLater();
        results_ = nullptr;
        return error;
    });
}

// Opens a dialog from the main menu, takes its picture and closes it with closeButton.
void PictureTour::addOpenDialog(const char* menuItem, const std::function<QDialog*()>& dialog,
                                const char* closeButton, const char* picture, bool chinese)
{
    // The steps capture the names as bare pointers, so callers must pass string literals or other
    // text that lives until the tour ends. dialog is a function for the same delay: it is called
    // anew in each step, when the windows exist.
    steps_.act(QStringLiteral("choose %1").arg(QLatin1String(menuItem)),
               [this, menuItem] { return trigger(windows_->window, menuItem); });
    steps_.waitUntil(QStringLiteral("%1 shows").arg(QLatin1String(picture)), [dialog] { return dialog()->isVisible(); });
    steps_.pause(SettleMs);
    steps_.act(QStringLiteral("picture of %1").arg(QLatin1String(picture)),
               [this, dialog, picture, chinese] { return shoot(dialog(), QLatin1String(picture), chinese); });
    steps_.act(QStringLiteral("close %1").arg(QLatin1String(picture)),
               [dialog, closeButton] { return click(dialog(), closeButton); });
    steps_.waitUntil(QStringLiteral("%1 closed").arg(QLatin1String(picture)), [dialog] { return !dialog()->isVisible(); });
}

void PictureTour::addSerialTour()
{
    // The demo's serial module is an XB: the XA page comes from a module of its own, in windows
    // whose settings name its pty and the XA model.
    steps_.act(QStringLiteral("start the XA module on a pty"), [this] {
        windows_.reset();
        xaModule_ = std::make_unique<SerialModuleProcess>(simProgram_, QStringLiteral("xa"));
        xaModule_->start();
        return QString();
    });
    steps_.add(
        QStringLiteral("the XA module runs"),
        [this] { return !xaModule_->device().isEmpty() || !xaModule_->error().isEmpty(); },
        [this] {
            if (!xaModule_->error().isEmpty())
                return xaModule_->error();
            const QByteArray settings = "[System]\r\nLanguage=0\r\nLocalCom=" + xaModule_->device().toLocal8Bit() +
                                        "\r\nXNum=" + QByteArray::number(p7::PageXA) + "\r\n";
            windows_ = std::make_unique<uitest::MainWindowFixture>(settings);
            windows_->window->show();
            return QString();
        });
    auto w = [this]() -> TFrm_Main& { return *windows_->window; };
    for (bool chinese : {false, true}) {
        if (chinese)
            addLanguageSwitch(true);
        steps_.act(QStringLiteral("choose the serial tab"), [w] { return chooseSearchTab(w(), 1); });
        steps_.add(
            QStringLiteral("the XA module's pty chosen"),
            [w] { return uitest::shownPage(w()) == p7::PageNone; },
            [this, w] {
                const auto* ports = find<QComboBox>(&w(), "cbb_SelectCom");
                if (!ports || ports->currentText() != xaModule_->device())
                    return QStringLiteral("the serial tab does not offer %1").arg(xaModule_->device());
                return click(&w(), "btn_ComRead");
            });
        steps_.waitUntil(QStringLiteral("the XA page read"),
                         [this, w] {
                             return uitest::shownPage(w()) == p7::PageXA && !windows_->serial.busy() &&
                                    !text(&w(), "edt_DePort").isEmpty();
                         });
        steps_.pause(SettleMs);
        steps_.act(QStringLiteral("picture of main-xa"),
                   [this, w, chinese] { return shoot(&w(), QStringLiteral("main-xa"), chinese); });
    }
}

// Draws the widget into an image and saves it under the picture's name and language. The widget
// must not be null. An empty string means the file was written; otherwise the text says what went
// wrong, and the step passes it on as its own result.
QString PictureTour::shoot(QWidget* widget, const QString& picture, bool chinese)
{
    // grab() renders the widget itself and does not copy the screen, so other windows lying over
    // it do not get into the picture.
    const QImage image = widget->grab().toImage();
    if (image.isNull() || singleColour(image))
        return QStringLiteral("the window %1 shows nothing").arg(widget->objectName());
    // With "main-xa" and chinese false this gives main-xa-en.png. The name is the same on every
    // run, so a new picture replaces the old one in the output folder.
    const QString file = QStringLiteral("%1-%2.png").arg(picture, language(chinese));
    const QString path = outDir_.filePath(file);
    constexpr int SmallestFile = 0;  // the strongest compression; PNG loses nothing by it
    if (!image.save(path, "PNG", SmallestFile))
        return QStringLiteral("cannot write %1").arg(path);
    // Only files that were really saved get into this list.
    written_ << path;
    return {};
}

}  // namespace pictures
