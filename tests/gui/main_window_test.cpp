// The desktop program's window driven against the real ssc-server on loopback ports, with
// message boxes, the browser and the program end answered by fakes.
#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>
#include <QWindow>
#include <QtTest>
#include <cstdio>

#include "app/qt/balloon.h"
#include "app/qt/qt_ports.h"
#include "app/qt/toolkit.h"
#include "app/qt/window_widgets.h"
#include "app_server.h"
#include "client/web_address.h"
#include "common/text.h"
#include "desktop/program_parts.h"
#include "gui_support.h"
#include "platform/posix/http_curl.h"
#include "tests/fakes/fake_app_server.h"

using namespace sscplan;

namespace {

// Upper bound for waits that depend on the live server or on page loading in the web panel. The
// close-request slot also uses it as its give-up time before it quits the loop.
constexpr int kWaitMs = 20000;
// Risk warning that the plan text is expected to end with, both after start-up and after the
// clean-up rebuild.
const char* const kWarning = "彩票有风险，投注需谨慎！";
// The edition's title. It is the window title and the title label, it names the settings section
// that storedValue searches, and it starts the update prompt.
const char* const kTitle = "Zindra平刷后二直选单式";

// fromStdString reads the bytes as UTF-8, so the Chinese literals and server texts compare
// correctly with widget texts.
QString q(const std::string& text) { return QString::fromStdString(text); }

template <typename T>
T* child(QWidget* window, const char* name) {
    // findChild searches all descendants recursively by object name and gives null when no widget
    // of type T carries that name.
    return window->findChild<T*>(QString::fromUtf8(name));
}

void click(QWidget* window, const char* name) {
    // The button is looked up by its Chinese object name, and click() emits clicked without any
    // mouse events being involved.
    auto* button = child<QAbstractButton>(window, name);
    QVERIFY2(button, name);
    button->click();
}

// Reduces a widget to one comparable string. A combo box joins its items with commas, so items 1,
// 2, 3 give "1,2,3". Kinds not listed here (plain QWidget, QSlider, QTreeWidget, web view) give an
// empty string, which is why their table rows expect "".
QString textOf(QObject* object) {
    if (auto* label = qobject_cast<QLabel*>(object)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(object)) return button->text();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(object)) return spin->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(object)) return edit->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        return items.join(QLatin1Char(','));
    }
    return {};
}

// The value stored under `key` in the edition's section, read back from the GBK file.
std::string storedValue(const std::string& path, const std::string& key) {
    // The settings file is GBK. Bytes that do not decode give the "<not GBK>" marker, which
    // matches no expected value, so such a file fails every comparison.
    const auto utf8 = gbkToUtf8(fileBytes(path));
    if (!utf8) return "<not GBK>";
    const QString text = q(*utf8);
    // The search for the key starts at this section header, so the same key in an earlier section,
    // such as 公式期数=1 under [其他版本], is skipped.
    const int section = text.indexOf(QStringLiteral("[%1]").arg(QString::fromUtf8(kTitle)));
    if (section < 0) return {};
    // With MultilineOption, ^ and $ match at each line break. For "选择注数=70\r\n" the capture is
    // "70\r", and trimmed() then gives "70".
    const QRegularExpression line(QStringLiteral("^%1\\s*=\\s*(.*)$").arg(q(key)),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(text, section);
    // A key that is absent gives an empty string. The start-up slot relies on this to show that
    // 选择注数 is not written on a first run.
    return match.hasMatch() ? match.captured(1).trimmed().toStdString() : std::string();
}

// Whether a navigation the page makes by script after start-up is handed to the browser.
bool runScript(QWidget* panel, const QString& script) {
    // Returns false only when the panel is not a web view. The script runs without a result
    // callback, so callers wait on fakes.urls.opened growing instead.
    auto* view = qobject_cast<QWebEngineView*>(panel);
    if (!view) return false;
    view->page()->runJavaScript(script);
    return true;
}

// The value of a script run in the panel's page; invalid when no answer came in time.
QVariant evaluate(QWebEngineView* view, const QString& script) {
    // Shared: an answer may still arrive after this gave up waiting.
    auto answer = std::make_shared<std::optional<QVariant>>();
    // The callback holds the shared optional by value, so an answer arriving after a timeout
    // writes into storage that is still alive rather than into a finished stack frame.
    view->page()->runJavaScript(script, [answer](const QVariant& value) { *answer = value; });
    // qWaitFor keeps the event loop turning, which the callback needs in order to arrive. On a
    // timeout the invalid QVariant converts to false, so an outer qWaitFor simply tries again.
    if (!QTest::qWaitFor([&] { return answer->has_value(); }, 2000)) return {};
    return **answer;
}

// Answers the next message box of this thread once it is up: `answer` reads the box and
// must close it. Gives up after `waitMs` by closing whatever modal box is open, so that a
// box that never came (or a wrong one) cannot hang the test.
void answerNextBox(std::function<void(QMessageBox&)> answer, int waitMs = 5000) {
    // The box is opened by a blocking call made after this returns, so a repeating timer parented
    // to qApp is what reaches it from inside that nested loop.
    auto* poll = new QTimer(qApp);
    // The deadline is shared so that each copy of the lambda checks the same expiry, counted from
    // this call.
    auto deadline = std::make_shared<QDeadlineTimer>(waitMs);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            // deleteLater defers destruction to the event loop, so the lambda still running here
            // stays valid. Stopping first keeps a second timeout from answering again while
            // answer() runs.
            poll->deleteLater();
            poll->stop();
            answer(*box);
        } else if (deadline->hasExpired()) {
            poll->deleteLater();
            poll->stop();
            // Any modal widget is closed, not only a message box, so an unexpected dialog also
            // ends.
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        }
    });
    // Polled every 20 ms until a visible message box is the active modal widget or the deadline
    // passes.
    poll->start(20);
}

// Sorting removes the platform's button order from the comparison; Cancel and Ok compare as the
// sorted pair 取消, 确定.
QStringList buttonTexts(const QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* button : box.buttons()) texts << button->text();
    texts.sort();
    return texts;
}

// Stands in for the desktop's browser: QDesktopServices hands it what would be opened.
class UrlCatcher : public QObject {
    Q_OBJECT

  public:
    // Registers this object's open slot by name for each scheme, so QDesktopServices::openUrl
    // calls it instead of launching a browser.
    explicit UrlCatcher(const QStringList& schemes) : schemes_(schemes) {
        for (const QString& scheme : schemes_)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlCatcher() override {
        // Unregisters every scheme so that later slots do not reach a destroyed catcher.
        for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
    }

    // Holds each address in its encoded form, so percent escapes compare byte for byte.
    QList<QByteArray> seen;

  public Q_SLOTS:
    void open(const QUrl& url) { seen << url.toEncoded(); }

  private:
    QStringList schemes_;
};

// A transport that counts the requests it passes on.
class CountingTransport final : public HttpTransport {
  public:
    // Each of the three calls counts one request and then forwards to the curl transport
    // unchanged.
    std::string post(const std::string& url, const std::string& body) override {
        ++requests;
        return real.post(url, body);
    }
    std::string get(const std::string& url) override {
        ++requests;
        return real.get(url);
    }
    std::string plainGet(const std::string& url) override {
        ++requests;
        return real.plainGet(url);
    }

    CurlTransport real;
    // Read after start-up to prove that the program's requests went through this transport.
    int requests = 0;
};

}  // namespace

// QtTest runs the private slots in declaration order. The start-up slot fills running_, and the
// handler slots after it work on that same running window until minimiseAndClose takes it away.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // One front end is shared by every Program the slots build.
    QtFrontEnd frontEnd_;
    // Started once in initTestCase against the serverStore_ directory, and shared by all slots.
    std::unique_ptr<AppServer> server_;
    QTemporaryDir serverStore_;

    // The program the start-up slot starts and the handler slots after it use.
    struct RunningProgram {
        ScopedWorkDirectory work;
        FakePorts fakes;
        std::unique_ptr<Program> program;
        std::unique_ptr<ShowWatcher> watcher;
    };
    // Null when start-up failed or after minimiseAndClose. Each handler slot checks it first with
    // QVERIFY2, so it fails quickly instead of dereferencing null.
    std::unique_ptr<RunningProgram> running_;

    // When the edition is left out, the Program receives nullopt. Only
    // editionWithoutBetRangeKeepsTheLayout passes an edition of its own.
    std::unique_ptr<Program> makeProgram(FakePorts& fakes, Endpoints endpoints,
                                         std::optional<EditionInfo> edition = std::nullopt) {
        return std::make_unique<Program>(frontEnd_, std::move(endpoints), fakes.ports(),
                                         std::move(edition));
    }
    // The primary endpoint is the live server's init endpoint and the fallback is deadEndpoint, so
    // a run that succeeds did so through the primary.
    Endpoints serverOnly() const { return {server_->initEndpoint(), deadEndpoint()}; }

  private Q_SLOTS:
    void initTestCase() {
        // Simulated draws a day apart: no new draw changes the window while a test runs.
        server_ = std::make_unique<AppServer>(
            serverStore_.path(),
            QStringList{QStringLiteral("--simulate-every"), QStringLiteral("86400")});
        // A failure in initTestCase makes QtTest skip every test slot, since all of them need the
        // server.
        QVERIFY2(server_->started(), "ssc-server did not start");
    }

    void controlsStandAtTheirPlacesBeforeStartup() {
        // Loads the window without starting, so each control is checked at its designed place
        // before start-up moves anything.
        FakePorts fakes;
        auto program = makeProgram(fakes, serverOnly());
        program->loadMainWindow();
        QtMainWindow* window = mainWindow(*program);
        QVERIFY(window);
        QCOMPARE(window->geometry(), QRect(50, 50, 1000, 667));
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!window->isVisible());

        struct Row {
            const char* name;
            const char* kind;
            QRect geometry;
            const char* text;
        };
        // Each geometry is relative to the widget's parent. The combo box, button, slider and edit
        // box at the end sit inside the two canvases, so for example the combo box's 89,5 is
        // measured inside 画板_期数设置.
        const Row rows[] = {
            {"透明标签_窗口标题", "QLabel", {9, 4, 806, 24}, "Velmor重庆时时彩计划全能版"},
            {"图形按钮2", "QToolButton", {944, 0, 28, 33}, ""},
            {"图形按钮1", "QToolButton", {972, 0, 28, 33}, ""},
            {"透明标签1", "QLabel", {7, 37, 83, 32}, "实时开奖"},
            {"透明标签_当前期号", "QLabel", {14, 108, 154, 16}, "当前期号:00000000-00"},
            {"透明标签_开奖1", "QLabel", {193, 99, 27, 28}, "0"},
            {"透明标签_开奖2", "QLabel", {253, 99, 27, 28}, "0"},
            {"透明标签_开奖3", "QLabel", {313, 99, 27, 28}, "0"},
            {"透明标签_开奖4", "QLabel", {373, 99, 27, 28}, "0"},
            {"透明标签_开奖5", "QLabel", {433, 99, 27, 28}, "0"},
            {"透明标签17", "QLabel", {50, 170, 115, 16}, "开奖剩余时间："},
            {"透明标签_开奖时间", "QLabel", {184, 166, 152, 24}, "00：00：00"},
            {"画板_期数设置", "QWidget", {332, 222, 186, 32}, ""},
            {"画板1", "QWidget", {5, 272, 531, 60}, ""},
            {"编辑框_计划", "QPlainTextEdit", {5, 222, 530, 396}, ""},
            {"超级按钮_清理计划", "QPushButton", {176, 621, 146, 34}, "清理计划并重新获取"},
            {"超级按钮_复制", "QPushButton", {457, 622, 57, 31}, "复制"},
            {"透明标签2", "QLabel", {546, 37, 182, 32}, "历史开奖"},
            {"标签1", "QLabel", {546, 69, 180, 25}, "     开奖期号        开奖号"},
            {"超级列表框_历史开奖", "QTreeWidget", {546, 93, 180, 562}, ""},
            {"超文本浏览框1", "QWebEngineView", {736, 42, 259, 613}, ""},
            {"透明标签7", "QLabel", {12, 4, 77, 24}, "公式期数设置"},
            {"组合框_公式期数", "QComboBox", {89, 5, 40, 20}, "1,2,3"},
            {"超级按钮_期数切换", "QPushButton", {128, 0, 57, 31}, "切换"},
            {"多功能条1", "QSlider", {19, 24, 368, 16}, ""},
            {"编辑框_注数", "QAbstractSpinBox", {392, 23, 32, 19}, "25"},
            {"透明标签5", "QLabel", {443, 22, 17, 20}, "注"},
            {"按钮_修改注数", "QPushButton", {457, 22, 60, 20}, "确认修改"},
        };
        QStringList expectedNames;
        for (const Row& row : rows) {
            const QString name = QString::fromUtf8(row.name);
            expectedNames << name;
            auto* widget = window->findChild<QWidget*>(name);
            QVERIFY2(widget, row.name);
            // inherits() checks the meta-object class chain, so the program's subclasses such as
            // PlanTextEdit or BetCountEdit pass under their Qt base names.
            QVERIFY2(widget->inherits(row.kind), row.name);
            QCOMPARE(widget->geometry(), row.geometry);
            QCOMPARE(textOf(widget), QString::fromUtf8(row.text));
        }
        // The balloon tip has no place of its own until it pops up.
        expectedNames << QStringLiteral("气球提示框1");
        // The balloon exists but is hidden until a copy pops it up.
        QVERIFY(child<Balloon>(window, "气球提示框1"));
        QVERIFY(child<Balloon>(window, "气球提示框1")->isHidden());
        // Nothing else of ours carries a name.
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            const QString name = widget->objectName();
            // Unnamed widgets and Qt's own internal children, whose names start with qt_, are
            // skipped. Any other name not in the table fails the check.
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
            QVERIFY2(expectedNames.contains(name), qPrintable(name));
        }
        // The two canvases hold their controls.
        QCOMPARE(child<QWidget>(window, "组合框_公式期数")->parentWidget()->objectName(),
                 QStringLiteral("画板_期数设置"));
        QCOMPARE(child<QWidget>(window, "多功能条1")->parentWidget()->objectName(),
                 QStringLiteral("画板1"));
        // 画板1 stays hidden until start-up shows it and moves the plan box down.
        QVERIFY(child<QWidget>(window, "画板1")->isHidden());

        auto* timer = window->findChild<QTimer*>(QStringLiteral("时钟_剩余开奖时间"));
        QVERIFY(timer);
        QVERIFY(!timer->isActive());
        // Not running and with interval 0: start-up both gives the countdown timer its interval
        // and starts it.
        QCOMPARE(timer->interval(), 0);

        auto* history = child<QTreeWidget>(window, "超级列表框_历史开奖");
        QCOMPARE(history->columnCount(), 2);
        QCOMPARE(history->headerItem()->text(0), QStringLiteral("开奖期号"));
        QCOMPARE(history->headerItem()->text(1), QStringLiteral("开奖号"));
        // Fixed widths 100 and 62 together fit the 180-pixel-wide list.
        QCOMPARE(history->columnWidth(0), 100);
        QCOMPARE(history->columnWidth(1), 62);
        QCOMPARE(child<QWidget>(window, "编辑框_计划")->contextMenuPolicy(), Qt::NoContextMenu);
        // Loading the window alone shows no message.
        QVERIFY(fakes.messages.shown.empty());
    }

    // One start-up, then the handlers on the running window, a slot each (in this order).
    void startupShowsTheDrawsAndThePlan() {
        // Created before start so the later slots can reach the program. On a failed start it is
        // reset, so those slots fail at their first check.
        running_ = std::make_unique<RunningProgram>();
        ScopedWorkDirectory& work = running_->work;
        FakePorts& fakes = running_->fakes;
        running_->program = makeProgram(fakes, serverOnly());
        ProgramParts& parts = running_->program->parts();
        // Built before start so that it records the main window being shown and whether the
        // loading window was still open at that moment.
        running_->watcher = std::make_unique<ShowWatcher>(parts);
        const ShowWatcher& watcher = *running_->watcher;
        if (!running_->program->start()) {
            running_.reset();
            QFAIL("program->start()");
        }
        QtMainWindow* window = mainWindow(*running_->program);

        // Start-up.
        QVERIFY(fakes.messages.shown.empty());
        // Shown exactly once, and only after the loading window had closed.
        QCOMPARE(watcher.mainWindowShows, 1);
        QVERIFY(!watcher.loadingOpenWhenShown);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString::fromUtf8(kTitle));
        QCOMPARE(window->controlAs<QLabel>(ControlId::kTitle)->text(), QString::fromUtf8(kTitle));
        QVERIFY(parts.state.startupDone);

        QCOMPARE(parts.drawHistory.size(), std::size_t{50});
        QTreeWidget* history = window->controlAs<QTreeWidget>(ControlId::kHistory);
        QCOMPARE(history->topLevelItemCount(), 50);
        // Samples the first, second and last of the 50 rows against the stored draws.
        for (int row : {0, 1, 49}) {
            const DrawRecord& draw = parts.drawHistory[static_cast<std::size_t>(row)];
            QVERIFY(!draw.numbers.empty());
            QCOMPARE(history->topLevelItem(row)->text(0), q(displayPeriod(draw)));
            QCOMPARE(history->topLevelItem(row)->text(1), q(draw.numbers));
        }
        // Newest first: the first draw has the greater period number or the later date.
        QVERIFY(parts.drawHistory[0].periodNo > parts.drawHistory[1].periodNo ||
                parts.drawHistory[0].date > parts.drawHistory[1].date);

        const DrawRecord& latest = parts.drawClock.published().latest;
        QCOMPARE(latest.numbers.size(), std::size_t{5});
        QCOMPARE(window->controlAs<QLabel>(ControlId::kPeriod)->text(), q(displayPeriod(latest)));
        for (int k = 1; k <= 5; ++k) {
            // Label k shows the k-th digit of the latest draw; for "12345" and k = 3, substr(2, 1)
            // gives "3".
            QCOMPARE(window->controlAs<QLabel>(digitLabel(k))->text(),
                     q(latest.numbers.substr(k - 1, 1)));
        }

        const QString plan = window->controlAs<PlanTextEdit>(ControlId::kPlanBox)->toPlainText();
        QVERIFY(plan.endsWith(QString::fromUtf8(kWarning)));
        QVERIFY(plan.contains(QStringLiteral("后二单式47注")));
        QVERIFY(plan.contains(QStringLiteral("等开")));

        // The bet-count panel took the plan box's top; first run: count 3, bar 47.
        QCOMPARE(window->controlAs<PlanTextEdit>(ControlId::kPlanBox)->geometry(),
                 QRect(5, 293, 530, 325));
        // The panel took the plan box's old top at y 222. The plan box moved down by 71, from y
        // 222 to 293, and shrank from 396 to 325 in height, so its bottom stays at 618. The
        // formula canvas shifts by the same 71.
        QCOMPARE(child<QWidget>(window, "画板1")->geometry(), QRect(5, 222, 531, 60));
        QVERIFY(child<QWidget>(window, "画板1")->isVisible());
        QCOMPARE(child<QWidget>(window, "画板_期数设置")->geometry(), QRect(332, 293, 186, 32));
        QCOMPARE(window->controlAs<QComboBox>(ControlId::kFormulaCombo)->currentText(),
                 QStringLiteral("3"));
        // Bar range is 25 to 70. Its value 47 also appears in the edit box and in the plan spec
        // text "后二单式47注".
        QCOMPARE(window->controlAs<QSlider>(ControlId::kBetBar)->minimum(), 25);
        QCOMPARE(window->controlAs<QSlider>(ControlId::kBetBar)->maximum(), 70);
        QCOMPARE(window->controlAs<QSlider>(ControlId::kBetBar)->value(), 47);
        QCOMPARE(window->controlAs<BetCountEdit>(ControlId::kBetEdit)->text(),
                 QStringLiteral("47"));
        QCOMPARE(parts.board.planSpecText(), std::string("后二单式47注"));
        QCOMPARE(parts.state.formulaPeriods, 3);
        // The formula count is written on the first run, while the bet count is not written until
        // it is confirmed, hence the empty value.
        QCOMPARE(storedValue(work.settingsPath(), "公式期数"), std::string("3"));
        QCOMPARE(storedValue(work.settingsPath(), "选择注数"), std::string());

        // The countdown runs.
        QVERIFY(window->controlAs<QTimer>(ControlId::kDrawTimer)->isActive());
        // Ticks every 100 ms once start-up is done.
        QCOMPARE(window->controlAs<QTimer>(ControlId::kDrawTimer)->interval(), 100);
        // Requires exactly one full-width colon, or the drawing text. The initial "00：00：00" has
        // two colons, so a match proves the countdown has replaced it. For example "12：34"
        // matches, since \d\d+ takes "12".
        const QRegularExpression countdown(QStringLiteral("^(\\d\\d+：\\d\\d|正在开奖……)$"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return countdown.match(window->controlAs<QLabel>(ControlId::kCountdown)->text())
                    .hasMatch();
            },
            3000));
    }

    void theWebPanelKeepsItsPageAndLinksLeaveForTheBrowser() {
        // Continues on the program started by the start-up slot.
        QVERIFY2(running_, "the program did not start");
        QtMainWindow* window = mainWindow(*running_->program);
        ProgramParts& parts = running_->program->parts();
        FakePorts& fakes = running_->fakes;
        // The web panel loaded the server's page during start-up without opening anything.
        auto* panel =
            qobject_cast<QWebEngineView*>(window->controlAs<QWidget>(ControlId::kWebPanel));
        QVERIFY(panel);
        // The advert address comes from the settings the server delivered, and the panel is
        // expected to load exactly it.
        const QUrl advert(q(parts.settings.advert1));
        QVERIFY(advert.isValid() && !advert.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return panel->url() == advert; }, kWaitMs));
        // Waits for a finished page that has a link to follow. An evaluation that timed out reads
        // as false, and the check is retried.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return evaluate(panel, QStringLiteral("document.readyState == 'complete' && "
                                                      "document.querySelector('a[href]') != null"))
                    .toBool();
            },
            kWaitMs));
        // The start-up load went into the panel and opened nothing in the browser.
        QVERIFY(fakes.urls.opened.empty());

        // Afterwards a followed link goes to the browser; the panel keeps its page.
        QVERIFY(runScript(panel, QStringLiteral("document.querySelector('a[href]').click();")));
        QVERIFY(QTest::qWaitFor([&] { return fakes.urls.opened.size() == 1; }, kWaitMs));
        QVERIFY(q(fakes.urls.opened[0]).startsWith(server_->baseUrl()));
        // Port 9 on loopback: the address is only recorded by the fake opener, never fetched.
        QVERIFY(runScript(panel, QStringLiteral("window.open('http://127.0.0.1:9/new');")));
        QVERIFY(QTest::qWaitFor([&] { return fakes.urls.opened.size() == 2; }, kWaitMs));
        QCOMPARE(fakes.urls.opened[1], std::string("http://127.0.0.1:9/new"));
        // A scripted change of location is handed over as well, as the third address.
        QVERIFY(runScript(panel, QStringLiteral("location.href = 'http://127.0.0.1:9/moved';")));
        QVERIFY(QTest::qWaitFor([&] { return fakes.urls.opened.size() == 3; }, kWaitMs));
        // Encoded characters (a space, a Chinese query) leave encoded, as the page gave them.
        const std::string encoded = "http://127.0.0.1:9/a%20b?q=%E4%B8%AD";
        // A link built in the page with percent escapes must reach the browser with the same
        // escapes, byte for byte.
        QVERIFY(runScript(panel, QStringLiteral("var link = document.createElement('a');"
                                                "link.href = '%1'; link.textContent = 'x';"
                                                "document.body.appendChild(link); link.click();")
                                     .arg(q(encoded))));
        QVERIFY(QTest::qWaitFor([&] { return fakes.urls.opened.size() == 4; }, kWaitMs));
        QCOMPARE(fakes.urls.opened[3], encoded);
        QVERIFY(runScript(panel, QStringLiteral("window.open('%1');").arg(q(encoded))));
        QVERIFY(QTest::qWaitFor([&] { return fakes.urls.opened.size() == 5; }, kWaitMs));
        QCOMPARE(fakes.urls.opened[4], encoded);
        // The encoded form is a valid web address under the same rule the opener uses.
        QVERIFY(isWebPageAddress(encoded));
        // Each address above reached the browser from inside the panel's decision to refuse
        // the navigation (or the new window), so no load of the panel is pending any more;
        // the short wait only lets a stray urlChanged through, should one ever come.
        QTest::qWait(200);
        // After five refused navigations the panel still shows the advert page.
        QCOMPARE(panel->url(), advert);
    }

    void copyPutsThePlanOnTheClipboardUnderABalloon() {
        QVERIFY2(running_, "the program did not start");
        QtMainWindow* window = mainWindow(*running_->program);
        // Copy: the whole plan on the clipboard, the balloon above the button with its stem
        // on the middle of the button's top edge.
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Cleared first so that text already on the clipboard cannot satisfy the comparison.
        clipboard->clear();
        click(window, "超级按钮_复制");
        QCOMPARE(clipboard->text(),
                 window->controlAs<PlanTextEdit>(ControlId::kPlanBox)->toPlainText());
        const Point stemTip = running_->program->parts().logic.balloonPoint();
        // The copy button is at 457,622 and 57 wide. Its top middle is 457 + 57/2 = 485 (integer
        // division), 622 in window coordinates, offset by the window position.
        QCOMPARE(QPoint(stemTip.x, stemTip.y), window->pos() + QPoint(457 + 57 / 2, 622));
        Balloon* balloon = window->controlAs<Balloon>(ControlId::kBalloon);
        QVERIFY(balloon->isVisible());
        QVERIFY(balloon->isWindow());
        QCOMPARE(balloon->text(), QStringLiteral("已复制到剪辑版"));
        auto* copyButton = child<QWidget>(window, "超级按钮_复制");
        const QPoint buttonTopMiddle = copyButton->mapToGlobal(QPoint(copyButton->width() / 2, 0));
        // The balloon is a top-level window, so its geometry is compared with the button's global
        // position from mapToGlobal.
        const QRect shown = balloon->geometry();  // a window: screen coordinates
        // The bottom edge touches the button's top and the horizontal centre sits over the
        // button's middle.
        QCOMPARE(shown.y() + shown.height(), buttonTopMiddle.y());
        QCOMPARE(shown.x() + shown.width() / 2, buttonTopMiddle.x());
        QVERIFY(shown.width() > 0 && shown.height() > 0);
        // Its shape: the stem reaches the bottom edge in the middle only.
        QVERIFY(balloon->mask().contains(QPoint(shown.width() / 2, shown.height() - 1)));
        QVERIFY(!balloon->mask().contains(QPoint(1, shown.height() - 1)));
        QVERIFY(!balloon->mask().contains(QPoint(shown.width() - 2, shown.height() - 1)));
    }

    void thePlanBoxTakesNoInputAndCutCopies() {
        QVERIFY2(running_, "the program did not start");
        QtMainWindow* window = mainWindow(*running_->program);
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Typing, pasting and input-method text leave the plan box unchanged; cut copies.
        PlanTextEdit* box = window->controlAs<PlanTextEdit>(ControlId::kPlanBox);
        const QString before = box->toPlainText();
        box->setFocus();
        // The clipboard holds text first, so a paste that got through would change the box.
        clipboard->setText(QStringLiteral("粘贴的文字"));
        QTest::keyClicks(box, QStringLiteral("abc 123"));
        // A key press with key 0 that carries text, the path some input arrives on without a key
        // code.
        QKeyEvent chinese(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("中"));
        QApplication::sendEvent(box, &chinese);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Backspace);
        // An input-method commit, the path used when composing Chinese, must be refused as well.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("输入法"));
        QApplication::sendEvent(box, &commit);
        QCOMPARE(box->toPlainText(), before);
        // Select all, then cut: the clipboard gets the whole plan while the box keeps it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        clipboard->clear();
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), before);
        QCOMPARE(box->toPlainText(), before);
    }

    void theBetBarAndTheEditBoxKeepInStep() {
        QVERIFY2(running_, "the program did not start");
        QtMainWindow* window = mainWindow(*running_->program);
        // The bar and the edit box keep in step; the edit box's text is free until confirmed.
        window->controlAs<QSlider>(ControlId::kBetBar)->setValue(60);
        QCOMPARE(window->controlAs<BetCountEdit>(ControlId::kBetEdit)->text(),
                 QStringLiteral("60"));
        window->controlAs<BetCountEdit>(ControlId::kBetEdit)->setText(QStringLiteral("33"));
        // Called directly in place of a real focus change, this applies the typed 33 to the bar.
        running_->program->parts().logic.onBetEditLostFocus();
        QCOMPARE(window->controlAs<QSlider>(ControlId::kBetBar)->value(), 33);
        // Typed text is not clamped while editing; 100 stays above the bar's maximum of 70 until
        // confirmed.
        window->controlAs<BetCountEdit>(ControlId::kBetEdit)->setText(QStringLiteral("100"));
        QCOMPARE(window->controlAs<BetCountEdit>(ControlId::kBetEdit)->text(),
                 QStringLiteral("100"));
    }

    void confirmingTheBetCountClampsStoresAndTells() {
        QVERIFY2(running_, "the program did not start");
        QtMainWindow* window = mainWindow(*running_->program);
        ProgramParts& parts = running_->program->parts();
        FakePorts& fakes = running_->fakes;
        const ScopedWorkDirectory& work = running_->work;
        PlanTextEdit* box = window->controlAs<PlanTextEdit>(ControlId::kPlanBox);
        // "确认修改" clamps, rebuilds, stores and tells.
        click(window, "按钮_修改注数");
        QCOMPARE(window->controlAs<BetCountEdit>(ControlId::kBetEdit)->text(),
                 QStringLiteral("70"));
        QCOMPARE(parts.board.planSpecText(), std::string("后二单式70注"));
        QVERIFY(box->toPlainText().contains(QStringLiteral("后二单式70注")));
        QCOMPARE(fakes.messages.shown, std::vector<std::string>{"更改获取注数成功！"});
        // The file holds the edition's section header and the key in GBK bytes.
        QVERIFY(fileBytes(work.settingsPath()).find(gbk("[Zindra平刷后二直选单式]")) !=
                std::string::npos);
        QVERIFY(fileBytes(work.settingsPath()).find(gbk("选择注数")) != std::string::npos);
        QCOMPARE(storedValue(work.settingsPath(), "选择注数"), std::string("70"));
        // A non-number falls back to the bar's minimum of 25, which is stored, and shows a second
        // message.
        window->controlAs<BetCountEdit>(ControlId::kBetEdit)->setText(QStringLiteral("无"));
        click(window, "按钮_修改注数");
        QCOMPARE(window->controlAs<BetCountEdit>(ControlId::kBetEdit)->text(),
                 QStringLiteral("25"));
        QCOMPARE(storedValue(work.settingsPath(), "选择注数"), std::string("25"));
        QCOMPARE(fakes.messages.shown.size(), std::size_t{2});
    }

    void theFormulaSwitchStoresAChangeWithoutAMessage() {
        QVERIFY2(running_, "the program did not start");
        QtMainWindow* window = mainWindow(*running_->program);
        ProgramParts& parts = running_->program->parts();
        FakePorts& fakes = running_->fakes;
        const ScopedWorkDirectory& work = running_->work;
        PlanTextEdit* box = window->controlAs<PlanTextEdit>(ControlId::kPlanBox);
        // "切换" stores a changed count without a message, and does nothing when unchanged.
        window->controlAs<QComboBox>(ControlId::kFormulaCombo)->setCurrentIndex(1);
        click(window, "超级按钮_期数切换");
        QCOMPARE(parts.state.formulaPeriods, 2);
        QCOMPARE(storedValue(work.settingsPath(), "公式期数"), std::string("2"));
        QVERIFY(box->toPlainText().contains(QStringLiteral("→")));
        // The message count is unchanged from the two confirmations, so switching tells nothing.
        QCOMPARE(fakes.messages.shown.size(), std::size_t{2});
        // With the file removed, pressing switch again with the count unchanged does not recreate
        // the file, which shows nothing was written.
        QFile::remove(q(work.settingsPath()));
        click(window, "超级按钮_期数切换");
        QVERIFY(!QFile::exists(q(work.settingsPath())));
    }

    void theCleanUpRebuildsAndTells() {
        QVERIFY2(running_, "the program did not start");
        QtMainWindow* window = mainWindow(*running_->program);
        FakePorts& fakes = running_->fakes;
        PlanTextEdit* box = window->controlAs<PlanTextEdit>(ControlId::kPlanBox);
        // The clean-up rebuilds and tells.
        click(window, "超级按钮_清理计划");
        // The clean-up message is the last one shown.
        QCOMPARE(fakes.messages.shown.back(), std::string("清理成功！计划已经重新获取。"));
        QVERIFY(box->toPlainText().endsWith(QString::fromUtf8(kWarning)));
    }

    void theTopLineDragsTheWindow() {
        QVERIFY2(running_, "the program did not start");
        QtMainWindow* window = mainWindow(*running_->program);
        // The top line drags the frameless window; below it nothing moves.
        const QPoint start = window->pos();
        // A press at y 10 in the top line, then a move to a global position 50,30 further on, with
        // the events sent straight to the window. The window follows the global delta.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(400, 10),
                          QPointF(start + QPoint(400, 10)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(400, 10), QPointF(start + QPoint(450, 40)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(450, 40),
                            QPointF(start + QPoint(450, 40)), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(window, &release);
        QCOMPARE(window->pos(), start + QPoint(50, 30));
        // A press at y 200 is below the top line, so a move by 100,100 leaves the window where the
        // drag put it.
        QMouseEvent lowPress(QEvent::MouseButtonPress, QPointF(400, 200),
                             QPointF(window->pos() + QPoint(400, 200)), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &lowPress);
        QMouseEvent lowMove(QEvent::MouseMove, QPointF(400, 200),
                            QPointF(window->pos() + QPoint(500, 300)), Qt::NoButton, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(window, &lowMove);
        QCOMPARE(window->pos(), start + QPoint(50, 30));
    }

    void minimiseAndClose() {
        // The started program goes with this slot, whatever it finds.
        const std::unique_ptr<RunningProgram> running = std::move(running_);
        QVERIFY2(running, "the program did not start");
        QtMainWindow* window = mainWindow(*running->program);
        FakePorts& fakes = running->fakes;
        // Minimise and close.
        click(window, "图形按钮2");
        QVERIFY(window->windowState() & Qt::WindowMinimized);
        click(window, "图形按钮1");
        QVERIFY(!window->isVisible());
        // Closing the main window from its button records no program-end code.
        QVERIFY(fakes.programEnd.codes.empty());
    }

    void savedCountsOutsideTheirRangesAndOtherSectionsKept() {
        ScopedWorkDirectory work;
        // Another edition's section and a comment line come first. This edition has an
        // out-of-range 7 and a full-width 90.
        writeGbkFile(work.settingsPath(),
                     "; 其他版本的设置\r\n[其他版本]\r\n公式期数=1\r\n\r\n"
                     "[Zindra平刷后二直选单式]\r\n公式期数=7\r\n选择注数=９０\r\n");
        FakePorts fakes;
        auto program = makeProgram(fakes, serverOnly());
        QVERIFY(program->start());
        QtMainWindow* window = mainWindow(*program);
        ProgramParts& parts = program->parts();
        // 7 reads as the default 3; full-width ９０ is 90, held at the bar's end 70.
        QCOMPARE(window->controlAs<QComboBox>(ControlId::kFormulaCombo)->currentText(),
                 QStringLiteral("3"));
        QCOMPARE(parts.state.formulaPeriods, 3);
        QCOMPARE(window->controlAs<QSlider>(ControlId::kBetBar)->value(), 70);
        QCOMPARE(parts.board.planSpecText(), std::string("后二单式70注"));
        QVERIFY(window->controlAs<PlanTextEdit>(ControlId::kPlanBox)
                    ->toPlainText()
                    .contains(QStringLiteral("等开")));
        // The rewrite stores the corrected 3, keeps the other section and the comment, and stays
        // valid GBK.
        QCOMPARE(storedValue(work.settingsPath(), "公式期数"), std::string("3"));
        const std::string bytes = fileBytes(work.settingsPath());
        QVERIFY(bytes.find(gbk("[其他版本]")) != std::string::npos);
        QVERIFY(bytes.find(gbk("; 其他版本的设置")) != std::string::npos);
        QVERIFY(gbkToUtf8(bytes).has_value());
    }

    void primaryDownFallbackUpStartsWithoutMessage() {
        ScopedWorkDirectory work;
        FakePorts fakes;
        // Primary dead and fallback live: start-up goes through the fallback and still fills 50
        // rows silently.
        auto program = makeProgram(fakes, {deadEndpoint(), server_->initEndpoint()});
        QVERIFY(program->start());
        QVERIFY(fakes.messages.shown.empty());
        QCOMPARE(
            mainWindow(*program)->controlAs<QTreeWidget>(ControlId::kHistory)->topLevelItemCount(),
            50);
    }

    void bothEndpointsDownShowOneMessageAndNoWindow() {
        ScopedWorkDirectory work;
        FakePorts fakes;
        auto program = makeProgram(fakes, {deadEndpoint(), deadEndpoint()});
        // The window is loaded before start, so the later null check shows that a failed start
        // releases it.
        program->loadMainWindow();
        ShowWatcher watcher(program->parts());
        QVERIFY(!program->start());
        QCOMPARE(
            fakes.messages.shown,
            std::vector<std::string>{"初始化连接服务器失败！：服务器访问失败! 错误代码：9999"});
        QCOMPARE(watcher.mainWindowShows, 0);
        QVERIFY(!program->window());
        // The loading window is gone as well.
        QVERIFY(!qtLoading(program->parts()).window());
    }

    void failedDrawQueryShowsBothMessagesAndEnds() {
        // A server whose "init" points the draw queries at an address where nothing listens.
        testing::FakeAppServer fake;
        auto data = fake.initData();
        // Init succeeds but names a dead draw address, so the failure comes at the draw query that
        // follows.
        data["drawurl"] = deadEndpoint();
        fake.setInitData(data);
        ScopedWorkDirectory work;
        FakePorts fakes;
        auto program = makeProgram(fakes, {fake.initUrl(), deadEndpoint()});
        QVERIFY(!program->start());
        // Two messages in this order: the query error with its code, then the general failure.
        QCOMPARE(fakes.messages.shown,
                 (std::vector<std::string>{
                     "查询最近开奖数据失败！获取最新开奖数据失败!服务器访问失败! 错误代码：9999",
                     "获取网络开奖数据失败！"}));
        QVERIFY(!program->window());
    }

    void editionWithoutBetRangeKeepsTheLayout() {
        ScopedWorkDirectory work;
        FakePorts fakes;
        EditionInfo edition = thisEdition();
        // The range 25-70 stays, but the shorter text gives the name pattern nothing to match.
        edition.planSpec = "单式25-70注";  // fewer than four characters before the range
        auto program = makeProgram(fakes, serverOnly(), edition);
        QVERIFY(program->start());
        QtMainWindow* window = mainWindow(*program);
        // The pattern failure shows one message and leaves the plan name empty.
        QCOMPARE(fakes.messages.shown, std::vector<std::string>{"正则搜索失败！"});
        QVERIFY(program->parts().edition.planName.empty());
        QVERIFY(child<QWidget>(window, "画板1")->isHidden());
        // The layout stays as before start-up: 画板1 hidden, the plan box at y 222 with height 396,
        // and the formula canvas at y 222.
        QCOMPARE(window->controlAs<PlanTextEdit>(ControlId::kPlanBox)->geometry(),
                 QRect(5, 222, 530, 396));
        QCOMPARE(child<QWidget>(window, "画板_期数设置")->geometry(), QRect(332, 222, 186, 32));
        QVERIFY(window->controlAs<PlanTextEdit>(ControlId::kPlanBox)
                    ->toPlainText()
                    .endsWith(QString::fromUtf8(kWarning)));
    }

    void newerVersionOfferedIsDeclinedOrHandedOver() {
        QTemporaryDir store;
        const QString offer = store.filePath(QStringLiteral("update.bin"));
        // The offered file and its .sig both hold the bytes "update".
        for (const QString& file : {offer, offer + QStringLiteral(".sig")}) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("update");
        }
        // This server offers version 9.9 together with that file.
        AppServer offering(store.path(), {QStringLiteral("--offer-version"), QStringLiteral("9.9"),
                                          QStringLiteral("--offer-file"), offer});
        QVERIFY(offering.started());
        // The prompt joins the edition title, the new version and a CRLF before the confirm line.
        const std::string prompt = std::string(kTitle) + "已经更新至9.9\r\n点击确定立即更新";
        ScopedWorkDirectory work;
        std::string updaterPath;
        {
            // With the fakes' default answer the prompt appears once, nothing is started, no end
            // code is recorded, and start fails without a window.
            FakePorts fakes;
            auto program = makeProgram(fakes, {offering.initEndpoint(), deadEndpoint()});
            QVERIFY(!program->start());
            QCOMPARE(fakes.messages.shown, std::vector<std::string>{prompt});
            QVERIFY(fakes.processes.started.empty());
            QVERIFY(fakes.programEnd.codes.empty());
            QVERIFY(!program->window());
        }
        {
            FakePorts fakes;
            // With Ok the updater at state.updaterPath is started, the program ends with code 0,
            // and the file is left on disk.
            fakes.messages.answer = FakePorts::MessageBoxes::Answer::Ok;
            auto program = makeProgram(fakes, {offering.initEndpoint(), deadEndpoint()});
            updaterPath = program->parts().state.updaterPath;
            QVERIFY(!program->start());
            QCOMPARE(fakes.processes.started, std::vector<std::string>{updaterPath});
            QCOMPARE(fakes.programEnd.codes, std::vector<int>{0});
            QVERIFY(QFile::exists(q(updaterPath)));
        }
        {
            // The next start removes the updater left behind.
            FakePorts fakes;
            // Loading the window is enough for the leftover updater to be removed.
            auto program = makeProgram(fakes, serverOnly());
            program->loadMainWindow();
            QVERIFY(!QFile::exists(q(updaterPath)));
        }
    }

    void userClosingTheLoadingWindowEndsTheProgram() {
        ScopedWorkDirectory work;
        FakePorts fakes;
        auto program = makeProgram(fakes, serverOnly());
        QtLoadingWindow& loading = qtLoading(program->parts());
        // Closing before anything is shown reports false.
        QVERIFY(!loading.close());
        // A zero timer runs only once the event loop turns inside start(), while the loading
        // window is up.
        QTimer::singleShot(0, [&] {
            QVERIFY(loading.window());
            QCOMPARE(loading.window()->findChild<QLabel*>(QStringLiteral("标签1"))->text(),
                     QStringLiteral("正在连接服务器……"));
            QCOMPARE(loading.window()->pos(), QPoint(50, 50));
            QCOMPARE(loading.window()->size(), QSize(300, 184));
            // A second show while the window is open reports false.
            QVERIFY(!loading.show("again"));
            // The user closing the loading window ends the program with code 0.
            loading.window()->close();
        });
        program->start();
        QCOMPARE(fakes.programEnd.codes, std::vector<int>{0});
    }

    void onlyWebAddressesLeaveForTheBrowser() {
        struct Row {
            const char* url;
            bool leaves;
        };
        // Only http and https addresses that parse as valid, with their escapes intact, are
        // expected to leave. Other schemes, empty and host-less addresses, and raw spaces stay.
        const Row rows[] = {
            {"http://127.0.0.1/a", true},
            {"HTTPS://example.invalid/", true},
            {"file:///etc/passwd", false},
            {"javascript:alert(1)", false},
            {"ftp://127.0.0.1/", false},
            {"", false},
            {"http://", false},
            {"mailto:a@b.invalid", false},
            {"http://127.0.0.1/a%20b", true},
            {"http://127.0.0.1/?q=%E4%B8%AD", true},
            // Decoded, the same addresses are no valid ones.
            {"http://127.0.0.1/a b", false},
        };
        // Every scheme of the table is caught, so an address let through is seen here.
        UrlCatcher browser({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                            QStringLiteral("javascript"), QStringLiteral("ftp"),
                            QStringLiteral("mailto")});
        QtUrlOpener opener;
        for (const Row& row : rows) {
            const qsizetype before = browser.seen.size();
            opener.open(row.url);
            // Each row adds exactly one address when it should leave and none otherwise; never
            // more than one.
            QVERIFY2((browser.seen.size() == before + 1) == row.leaves, row.url);
            QVERIFY2(browser.seen.size() <= before + 1, row.url);
        }
    }

    void theOpenerHandsTheEncodedAddressToTheBrowser() {
        // Only the two well-formed web addresses reach the browser, in order and with their
        // escapes as given.
        UrlCatcher browser({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                            QStringLiteral("ftp")});
        QtUrlOpener opener;
        opener.open("http://127.0.0.1:9/a%20b?q=%E4%B8%AD");
        opener.open("https://127.0.0.1:9/%E4%B8%AD#%20");
        opener.open("file:///etc/passwd");
        opener.open("ftp://127.0.0.1/");
        opener.open("http://127.0.0.1:9/a b");
        QCOMPARE(browser.seen, (QList<QByteArray>{"http://127.0.0.1:9/a%20b?q=%E4%B8%AD",
                                                  "https://127.0.0.1:9/%E4%B8%AD#%20"}));
    }

    void messageBoxesSpeakChinese() {
        // Real QMessageBox dialogs are used. Each answer is armed before the call because confirm
        // and inform block until the box closes.
        QtMessageBoxes boxes;
        QStringList texts;
        QString caption;
        answerNextBox([&](QMessageBox& box) {
            texts = buttonTexts(box);
            caption = box.windowTitle();
            box.button(QMessageBox::Cancel)->click();
        });
        // Cancel makes confirm return false. The box's caption and its two buttons are checked
        // too.
        QVERIFY(!boxes.confirm("点击确定立即更新"));
        QCOMPARE(caption, QStringLiteral("信息："));
        QCOMPARE(texts, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));

        answerNextBox([&](QMessageBox& box) {
            texts = buttonTexts(box);
            box.button(QMessageBox::Ok)->click();
        });
        // Ok makes confirm return true.
        QVERIFY(boxes.confirm("点击确定立即更新"));
        answerNextBox([&](QMessageBox& box) {
            texts = buttonTexts(box);
            box.button(QMessageBox::Ok)->click();
        });
        boxes.inform("清理成功！计划已经重新获取。");
        // inform offers only the single 确定 button.
        QCOMPARE(texts, QStringList{QStringLiteral("确定")});
    }

    // What a window manager's close request (Alt+F4, the taskbar, a logout) does: the
    // main window closes and the message loop ends, as with the close button.
    void closeRequestEndsTheMessageLoop() {
        ScopedWorkDirectory work;
        FakePorts fakes;
        auto program = makeProgram(fakes, serverOnly());
        // Polls every 50 ms until the started window is visible, then closes it through its window
        // handle, as a window manager would.
        QTimer request;
        QObject::connect(&request, &QTimer::timeout, [&] {
            QtMainWindow* window = mainWindow(*program);
            if (!window || !window->isVisible() || !program->parts().state.startupDone) return;
            request.stop();
            window->windowHandle()->close();
        });
        request.start(50);
        bool gaveUp = false;
        // If the loop has not ended after kWaitMs, quit it and mark the run as given up.
        QTimer::singleShot(kWaitMs, [&] {
            gaveUp = true;
            QCoreApplication::quit();
        });
        // run() returns 0 once the close request ends the loop.
        QCOMPARE(program->run(), 0);
        QVERIFY(!gaveUp);
        QVERIFY(!mainWindow(*program)->isVisible());
        QVERIFY(fakes.messages.shown.empty());
    }

    void mainViewShowsEachDigitAsANumber() {
        FakePorts fakes;
        auto program = makeProgram(fakes, serverOnly());
        MainView& view = program->parts().view;
        // Before loadMainWindow the view has no window bound, so the call changes nothing and
        // betCount is 0.
        view.showCurrentDraw("20261211-001", "12345");  // not bound yet: nothing happens
        QCOMPARE(view.betCount(), 0);
        program->loadMainWindow();
        QtMainWindow* window = mainWindow(*program);
        struct Row {
            const char* digits;
            const char* shown;  // the five labels, one character each
        };
        // Short input is padded with 0, non-digits show 0, the full-width ９ shows 9, and extra
        // digits are dropped. "中1" gives "01000", so 中 counts as one position, not as its UTF-8
        // bytes.
        const Row rows[] = {
            {"12345", "12345"}, {"123", "12300"}, {"1a345", "10345"},   {"", "00000"},
            {"中1", "01000"},   {"９8", "98000"}, {"1234567", "12345"},
        };
        for (const Row& row : rows) {
            view.showCurrentDraw("20261211-042", row.digits);
            QString shown;
            for (int k = 1; k <= 5; ++k) shown += window->controlAs<QLabel>(digitLabel(k))->text();
            QVERIFY2(shown == QLatin1String(row.shown), row.digits);
            // The period label shows the given period whatever the digits are.
            QCOMPARE(window->controlAs<QLabel>(ControlId::kPeriod)->text(),
                     QStringLiteral("20261211-042"));
        }
    }

    void aSecondShowOfTheLoadingWindowLeavesItsText() {
        FakePorts fakes;
        auto program = makeProgram(fakes, serverOnly());
        QtLoadingWindow& loading = qtLoading(program->parts());
        // The first show reports true; a second show keeps the same window and its first text.
        QVERIFY(loading.show("正在连接服务器……"));
        QWidget* first = loading.window();
        QVERIFY(!loading.show("另一段文字"));
        QCOMPARE(loading.window(), first);
        QCOMPARE(first->findChild<QLabel*>(QStringLiteral("标签1"))->text(),
                 QStringLiteral("正在连接服务器……"));
        // Close reports true, drops the window, and records no program end.
        QVERIFY(loading.close());
        QVERIFY(!loading.window());
        QVERIFY(fakes.programEnd.codes.empty());
    }

    // The composition root reaches the server and reads the time only through the ports
    // it was given: the same fixed clock gives the same plan twice.
    void theProgramRunsOnTheGivenClockAndTransport() {
        // Both runs get a FixedClock built from the same values, so they see the same time.
        const std::int64_t now = QDateTime::currentSecsSinceEpoch();
        QString plans[2];
        for (QString& plan : plans) {
            ScopedWorkDirectory work;
            FakePorts fakes;
            CountingTransport transport;
            FixedClock clock(123456, now);
            ProgramPorts ports = fakes.ports();
            ports.transport = &transport;
            ports.clock = &clock;
            Program program(frontEnd_, serverOnly(), ports);
            QVERIFY(program.start());
            // At least four requests: a token and init, then a token and the draw table.
            QVERIFY(transport.requests >= 4);  // token and init, token and the draw table
            // The program's clock is the very object passed in, not a copy or a clock of its own.
            QCOMPARE(&program.parts().clock, static_cast<Clock*>(&clock));
            plan = mainWindow(program)->controlAs<PlanTextEdit>(ControlId::kPlanBox)->toPlainText();
        }
        QVERIFY(plans[0].contains(QStringLiteral("等开")));
        // Same clock and same server give identical plans.
        QCOMPARE(plans[0], plans[1]);
    }
};

int main(int argc, char** argv) {
    // Called before QApplication is constructed.
    prepareToolkit();
    ToolkitArguments arguments(argv[0]);
    // QApplication is built from ToolkitArguments made from argv[0] alone, while QTest::qExec gets
    // the real argc and argv, so test options reach QtTest.
    QApplication application(arguments.argc(), arguments.argv());
    // Runs once QApplication exists, before any test slot.
    configureApplication();
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
