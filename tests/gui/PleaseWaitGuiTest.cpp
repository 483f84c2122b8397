// The Please Wait window on real Qt widgets and the Qt user-interface thread, offscreen: the
// window's template geometry and Cancel states, the owner disabled while it exists, and the
// nested wait that keeps the thread dispatching until a worker's handle is signalled.

#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "QtConsole.h"
#include "TempDir.h"
#include "app/ConsoleApp.h"
#include "app/ConsoleDlg.h"
#include "bridge/CancelEvent.h"
#include "bridge/ControlBridge.h"
#include "bridge/PleaseWaitDlg.h"
#include "gui/ConsoleWindow.h"
#include "gui/DialogUnits.h"
#include "gui/PleaseWaitWindow.h"
#include "gui/QtMainWindowHost.h"
#include "gui/QtUiThread.h"
#include "platform/Event.h"
#include "platform/NamedEvent.h"
#include "platform/ObjectNames.h"
#include "window/ControlIds.h"

namespace {

// The open Please Wait window, wherever it sits among the windows.
PleaseWaitWindow* FindPleaseWait() {
    // Returns the first match, or null when none is open; the geometry test uses that null to
    // check that the window is gone.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* view = qobject_cast<PleaseWaitWindow*>(w)) return view;
    }
    return nullptr;
}

// A click delivered to the widget's window the way the window system delivers one, so that
// modality and enabled state decide whether the widget gets it.
void ClickThroughWindow(QWidget* widget) {
    // The click needs window coordinates and a native window, so the widget's window must have
    // been shown at least once.
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// Each value is converted on its own, the width included, rather than taken as the difference of
// two converted edges, which could round to another pixel.
QRect DialogRect(const DialogBaseUnits& units, int x, int y, int width, int height) {
    return {DluToPixelsX(units, x), DluToPixelsY(units, y), DluToPixelsX(units, width),
            DluToPixelsY(units, height)};
}

// Sets an event from its own thread once `ready` holds, or after `limitMs` regardless, so a
// wait that stops dispatching fails its checks instead of hanging the test.
class DelayedSetter {
public:
    // `ready` runs on the new thread every 5 ms, so it may read only atomics or its own copies.
    // The steady clock keeps the limit true when the system time changes. The event is held by
    // reference and must outlive this object.
    DelayedSetter(platform::Event& event, std::function<bool()> ready, int limitMs = 5000)
        : m_thread([&event, ready = std::move(ready), limitMs] {
              const auto end =
                  std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
              while (!ready() && std::chrono::steady_clock::now() < end) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
              event.Set();
          }) {}
    // Blocks until the event has been set, for as long as the limit at worst. Declare the event
    // before the setter, so that the thread has ended before the event goes.
    ~DelayedSetter() { m_thread.join(); }

private:
    std::thread m_thread;
};

// Counts the paints it receives.
class PaintCounter : public QWidget {
public:
    // Atomic because a DelayedSetter reads it from its own thread while the user-interface thread
    // paints.
    std::atomic<int> paints{0};

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// The ways the quit test ends a wait; each is one data row.
enum class QuitBy { Quit, Exit0, Exit3, QuitWaits };

}  // namespace

// Lets QFETCH and addColumn carry the enum. The macro specialises a Qt template, so it has to
// stand at global scope, after the enum.
Q_DECLARE_METATYPE(QuitBy)

class PleaseWaitGuiTest : public QObject {
    Q_OBJECT

private:
    // Created once for the whole run and reset after each test, unlike the console, which each
    // test that needs one makes anew.
    std::unique_ptr<platform::NamedEvent> m_serverCancel;
    std::unique_ptr<QtConsole> m_console;
    // Serves the tests that wait without a main window; the others use the window's own
    // UiThread().
    QtUiThread m_ui;

    // Away from the screen's corner, so that the Please Wait window's place says something.
    ConsoleWindow& ShowMainWindow() {
        m_console = std::make_unique<QtConsole>();
        // QVERIFY returns without a value when it fails, which a function returning a reference
        // cannot do, so it sits in a void lambda called on the spot. A failure is recorded, but
        // this function carries on.
        [&] { QVERIFY(m_console->Opened()); }();
        m_console->Window().move(40, 30);
        return m_console->Window();
    }

private slots:
    void initTestCase() {
        // The test's own checkout-server cancel event, on a name space no other run shares.
        QVERIFY(platform::SetObjectNamespace("pwgui" + std::to_string(::getpid())));
        // Created after the name space is set, so that the name falls inside it. The process id
        // keeps two runs at the same time apart.
        m_serverCancel = platform::NamedEvent::Create(kCancelEventName);
        QVERIFY(m_serverCancel != nullptr);
    }

    void cleanupTestCase() {
        g_hCancelEvent.reset();
        m_serverCancel->Unlink();
    }

    void cleanup() {
        m_console.reset();
        CloseTopLevelWindows();
        // Without this a press in one test would leave the event set, and the next would take it
        // for its own.
        m_serverCancel->Reset();
    }

    void windowHasItsTemplateGeometryAndDisablesTheOwner() {
        ConsoleWindow& owner = ShowMainWindow();
        {
            // The inner scope ends this object's life before the last two checks, which expect the
            // owner enabled again and the window gone.
            CPleaseWaitDlg pleaseWait;
            QVERIFY(pleaseWait.Create(owner));
            pleaseWait.SetCommandText("Card Data Collection Button", true);
            PleaseWaitWindow* view = FindPleaseWait();
            QVERIFY(view != nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(view));

            QVERIFY(view->isWindow());
            QVERIFY(!view->isModal());
            QVERIFY(view->windowFlags().testFlag(Qt::FramelessWindowHint));
            QCOMPARE(view->windowType(), Qt::Tool);
            const DialogBaseUnits units = BaseUnitsFor(view->font());
            QCOMPARE(view->size(), QSize(DluToPixelsX(units, 186), DluToPixelsY(units, 75)));
            // Opens at the top left of the owner's client area. As the owner was moved away, a
            // window left at the screen's origin would fail here.
            QCOMPARE(view->pos(), owner.mapToGlobal(QPoint(0, 0)));

            QLabel* label = view->CommandLabel();
            QCOMPARE(label->objectName(), QStringLiteral("control1005Label"));
            QCOMPARE(label->property("controlId").toInt(), IDC_PLEASE_WAIT_LABEL);
            QCOMPARE(label->geometry(), DialogRect(units, 26, 17, 127, 19));
            QCOMPARE(label->text(), QStringLiteral("Card Data Collection Button"));
            auto* wait = view->findChild<QLabel*>(QStringLiteral("pleaseWaitLabel"));
            QCOMPARE(wait->text(), QStringLiteral("Please Wait . . ."));
            // Only the position is compared, since this label may be larger than its template
            // rectangle.
            QCOMPARE(wait->pos(), DialogRect(units, 67, 43, 51, 8).topLeft());
            QPushButton* cancel = view->CancelButton();
            QCOMPARE(cancel->objectName(), QStringLiteral("control1133PushButton"));
            QCOMPARE(cancel->property("controlId").toInt(), IDC_PLEASE_WAIT_CANCEL);
            QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
            QCOMPARE(cancel->geometry(), DialogRect(units, 66, 57, 50, 14));
            // Until a call begins, Cancel is both hidden and disabled, although cancelling was
            // allowed above.
            QVERIFY(cancel->isHidden());
            QVERIFY(!cancel->isEnabled());

            // The owner is disabled, the window it owns is not.
            QVERIFY(!owner.isEnabled());
            QVERIFY(view->isEnabled());
            // isEnabled() takes the ancestors into account, so one disabled window greys every
            // control in it.
            QVERIFY(!owner.Control(IDC_SET_CANCEL_EVENT)->isEnabled());
            pleaseWait.BeginCall();
            // Qt hands a disable down to child widgets, so repeating it on the owner could also
            // grey the open Please Wait window. Both that window and its Cancel button must stay
            // enabled.
            owner.EnableWindow(true);
            owner.EnableWindow(false);  // disabling it again while the window is open
            QVERIFY(view->isEnabled());
            QVERIFY(cancel->isEnabled());
        }
        QVERIFY(owner.isEnabled());
        QCOMPARE(FindPleaseWait(), nullptr);
    }

    void cancelButtonFollowsTheCall_data() {
        // Three of the four combinations: a press where cancelling is not allowed is left out,
        // since the button is then hidden.
        QTest::addColumn<bool>("cancelAllowed");
        QTest::addColumn<bool>("press");
        QTest::newRow("allowed, not pressed") << true << false;
        QTest::newRow("allowed, pressed once") << true << true;
        QTest::newRow("not allowed (Get Signature)") << false << false;
    }

    void cancelButtonFollowsTheCall() {
        QFETCH(bool, cancelAllowed);
        QFETCH(bool, press);
        ConsoleWindow& owner = ShowMainWindow();
        CPleaseWaitDlg pleaseWait;
        QVERIFY(pleaseWait.Create(owner));
        pleaseWait.SetCommandText("Label", cancelAllowed);
        QPushButton* cancel = FindPleaseWait()->CancelButton();
        QVERIFY(cancel->isHidden());

        pleaseWait.BeginCall();
        // BeginCall() shows and enables the button together, and only when SetCommandText() was
        // told that cancelling is allowed.
        QCOMPARE(cancel->isVisible(), cancelAllowed);
        QCOMPARE(cancel->isEnabled(), cancelAllowed);
        if (press) {
            ClickThroughWindow(cancel);
            // One press does three things: it sets the event, writes the outcome into the main
            // window's field and greys the button without hiding it.
            QVERIFY(m_serverCancel->IsSet());
            QCOMPARE(owner.GetDlgItemText(IDC_CANCEL_RESULT), "SET Cancel Event returns TRUE");
            QVERIFY(cancel->isVisible());
            QVERIFY(!cancel->isEnabled());
            // A second press does nothing: the button is grey.
            m_serverCancel->Reset();
            // The event was cleared just before, so a second press that got through would show up
            // as a set event.
            ClickThroughWindow(cancel);
            QVERIFY(!m_serverCancel->IsSet());
        }
        pleaseWait.EndCall();
        QCOMPARE(cancel->isVisible(), cancelAllowed);  // greyed, not hidden
        QVERIFY(!cancel->isEnabled());
        // Covers the whole call, its end included: without a press nothing may set the event.
        if (!press) QVERIFY(!m_serverCancel->IsSet());
    }

    void keysAndTheWindowManagerDoNotCloseIt() {
        ConsoleWindow& owner = ShowMainWindow();
        CPleaseWaitDlg pleaseWait;
        QVERIFY(pleaseWait.Create(owner));
        pleaseWait.SetCommandText("Authorization Button", true);
        pleaseWait.BeginCall();
        PleaseWaitWindow* view = FindPleaseWait();
        QPushButton* cancel = view->CancelButton();
        view->activateWindow();
        cancel->setFocus(Qt::OtherFocusReason);
        // Six presses in all. In an ordinary dialog Enter would press the focused button and
        // Escape would close the window, so both the window and the button are tried with each
        // key.
        for (QWidget* target : {static_cast<QWidget*>(view), static_cast<QWidget*>(cancel)}) {
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QTest::keyClick(target, key);
                QVERIFY(view->isVisible());
                QVERIFY(cancel->isEnabled());
            }
        }
        QVERIFY(!m_serverCancel->IsSet());

        // Goes through the native window, so the close event takes the route of a real request and
        // has to be refused there.
        view->windowHandle()->close();  // as the window manager's close request arrives
        QVERIFY(view->isVisible());
        QVERIFY(!owner.isEnabled());

        QVERIFY(view->grab().save(ArtifactPath(QStringLiteral("please-wait.png"))));
    }

    void cancelWorksDuringTheWaitOfAModalOwner() {
        ConsoleWindow& owner = ShowMainWindow();
        // Hidden first because exec() below shows it again, this time as a modal dialog.
        owner.hide();
        bool buttonOfOwnerClicked = false;
        QObject::connect(qobject_cast<QPushButton*>(owner.Control(IDC_SET_CANCEL_EVENT)),
                         &QPushButton::clicked, [&] { buttonOfOwnerClicked = true; });
        std::atomic<bool> pressed{false};
        // 99 is neither a handle's index nor the -1 of a failed wait, so a wait that never ran is
        // told apart from both.
        int result = 99;
        QString status;
        // The owner runs modally, as the console does, and the command waits inside it.
        QTimer::singleShot(0, &owner, [&] {
            CPleaseWaitDlg pleaseWait;
            pleaseWait.Create(owner);
            pleaseWait.SetCommandText("Begin Ticket Button", true);
            pleaseWait.BeginCall();
            // Fires inside the wait below, and only if that wait keeps dispatching. The owner's
            // button is clicked first and must not react; then Cancel, which must.
            QTimer::singleShot(100, &owner, [&] {
                ClickThroughWindow(owner.Control(IDC_SET_CANCEL_EVENT));
                ClickThroughWindow(FindPleaseWait()->CancelButton());
                pressed = true;
            });
            platform::Event ended;
            {
                // The scope joins the worker before the command goes on. The worker sets the event
                // once both clicks are done, or after five seconds if they never happen.
                DelayedSetter worker(ended, [&] { return pressed.load(); });
                const platform::WaitHandle handle = ended.Handle();
                result = owner.UiThread().WaitWithMessagePump({&handle, 1});
            }
            pleaseWait.EndCall();
            // Read here, inside the command, as the owner's loop ends a few lines below.
            status = QString::fromStdString(owner.GetDlgItemText(IDC_CANCEL_RESULT));
            pleaseWait.DestroyWindow();
            // Ends exec(), so the checks run after the whole command is over.
            owner.done(0);
        });
        owner.exec();
        QCOMPARE(result, 0);
        QVERIFY(pressed);
        QVERIFY(m_serverCancel->IsSet());
        QCOMPARE(status, QStringLiteral("SET Cancel Event returns TRUE"));
        QVERIFY(!buttonOfOwnerClicked);
        QVERIFY(owner.isEnabled());
    }

    void waitKeepsTimersAndPaintsGoing() {
        PaintCounter widget;
        widget.resize(100, 60);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        const int paintsBefore = widget.paints;
        std::atomic<int> ticks{0};
        QTimer timer;
        // update() only asks for a repaint and Qt may merge several requests into one, so 30 ticks
        // are matched with just 10 paints. At 10 ms a tick the wait lasts about a third of a
        // second.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            widget.update();
        });
        timer.start(10);
        platform::Event ended;
        int result = 99;
        {
            // Ends the wait when both counts are reached. If the wait stops dispatching, the
            // five-second limit ends it and the checks below fail.
            DelayedSetter worker(ended,
                                 [&] { return ticks >= 30 && widget.paints - paintsBefore >= 10; });
            const platform::WaitHandle handle = ended.Handle();
            result = m_ui.WaitWithMessagePump({&handle, 1});
        }
        QCOMPARE(result, 0);
        QVERIFY2(ticks >= 30, qPrintable(QString::number(ticks)));
        QVERIFY2(widget.paints - paintsBefore >= 10, qPrintable(QString::number(widget.paints)));
    }

    void waitReturnsTheSignalledHandle_data() {
        QTest::addColumn<int>("setLater");   // index set from a thread during the wait, or -1
        QTest::addColumn<int>("setBefore");  // index set before the call, or -1
        QTest::addColumn<bool>("invalid");   // the second handle is not a handle
        QTest::addColumn<int>("expected");
        QTest::newRow("first, set during the wait") << 0 << -1 << false << 0;
        QTest::newRow("second, set during the wait") << 1 << -1 << false << 1;
        QTest::newRow("second, set already") << -1 << 1 << false << 1;
        QTest::newRow("an invalid handle fails the wait") << -1 << -1 << true << -1;
    }

    void waitReturnsTheSignalledHandle() {
        QFETCH(int, setLater);
        QFETCH(int, setBefore);
        QFETCH(bool, invalid);
        QFETCH(int, expected);
        platform::Event events[2];
        if (setBefore >= 0) events[setBefore].Set();
        platform::WaitHandle handles[2] = {events[0].Handle(), invalid ? -1 : events[1].Handle()};
        // Declared after the events, so on leaving the function its thread is joined before they
        // are destroyed.
        std::unique_ptr<DelayedSetter> worker;
        if (setLater >= 0) {
            auto start = std::chrono::steady_clock::now();
            // The 50 ms give the wait time to begin, so the event is set during it and not before.
            // `start` is copied, as its block ends at once.
            worker = std::make_unique<DelayedSetter>(events[setLater], [start] {
                return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(50);
            });
        }
        // Both handles are passed and the result is the index of the signalled one: setLater = 1
        // must give 1, not 0.
        QCOMPARE(m_ui.WaitWithMessagePump(handles), expected);
    }

    void nestedWaitsEachGetTheirOwnHandle() {
        platform::Event outer;
        platform::Event inner;
        int innerResult = 99;
        std::atomic<bool> innerStarted{false};
        // Runs inside the outer wait's dispatching, which makes the second wait a nested one on
        // the same thread.
        QTimer::singleShot(0, [&] {
            innerStarted = true;
            const platform::WaitHandle handle = inner.Handle();
            innerResult = m_ui.WaitWithMessagePump({&handle, 1});
        });
        // The outer handle is signalled while the inner wait runs; the inner one ends later.
        std::thread worker([&] {
            while (!innerStarted) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The inner wait must not return for the outer event, and the outer one must still
            // notice a signal that came 100 ms before it could look again.
            outer.Set();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            inner.Set();
        });
        const platform::WaitHandle handle = outer.Handle();
        // Cannot return before the inner wait has, because that one runs on top of it on the same
        // stack.
        const int outerResult = m_ui.WaitWithMessagePump({&handle, 1});
        worker.join();
        QCOMPARE(innerResult, 0);
        QCOMPARE(outerResult, 0);
    }

    void quitDuringTheWaitReturnsMinusOne_data() {
        QTest::addColumn<QuitBy>("how");
        QTest::newRow("QCoreApplication::quit") << QuitBy::Quit;
        QTest::newRow("QCoreApplication::exit(0)") << QuitBy::Exit0;
        QTest::newRow("QCoreApplication::exit(3)") << QuitBy::Exit3;
        QTest::newRow("QtUiThread::QuitWaits") << QuitBy::QuitWaits;
    }

    void quitDuringTheWaitReturnsMinusOne() {
        QFETCH(QuitBy, how);
        platform::Event never;
        int result = 99;
        // Within the application's own loop, where a quit is honoured.
        QTimer::singleShot(0, [&] {
            // Queued before the wait starts and due 50 ms later, so the quit arrives while the
            // wait is dispatching.
            QTimer::singleShot(50, [how] {
                switch (how) {
                    case QuitBy::Quit:
                        QCoreApplication::quit();
                        break;
                    case QuitBy::Exit0:
                        QCoreApplication::exit(0);
                        break;
                    case QuitBy::Exit3:
                        QCoreApplication::exit(3);
                        break;
                    case QuitBy::QuitWaits:
                        QtUiThread::QuitWaits();
                        break;
                }
            });
            // Should the quit not end the wait, the handle does, and the result says so.
            std::atomic<bool> returned{false};
            // If the quit is ignored, the event is set after three seconds and the wait returns 0,
            // which fails the check for -1.
            DelayedSetter safety(
                never, [&returned] { return returned.load(); }, 3000);
            const platform::WaitHandle handle = never.Handle();
            result = m_ui.WaitWithMessagePump({&handle, 1});
            // Must be set before `safety` is destroyed at the end of the lambda: its destructor
            // joins a thread that otherwise sleeps out the full three seconds.
            returned = true;
            // Makes sure the exec() below ends, whichever of the four ways was tried.
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        QCOMPARE(result, -1);
    }

    void sentTaskRunsOnTheUiThreadDuringTheWait() {
        platform::Event ended;
        std::atomic<bool> sent{false};
        QThread* ranOn = nullptr;
        std::thread worker([&] {
            // Returns true once the task has run. The event is set only after that, so the wait
            // below has to run the task while it is still waiting.
            sent = m_ui.SendToUiThread([&ranOn] { ranOn = QThread::currentThread(); }, 5000);
            ended.Set();
        });
        const platform::WaitHandle handle = ended.Handle();
        QCOMPARE(m_ui.WaitWithMessagePump({&handle, 1}), 0);
        worker.join();
        QVERIFY(sent);
        QCOMPARE(ranOn, QApplication::instance()->thread());

        // From the UI thread itself it runs at once instead of waiting for its own queue.
        bool ranHere = false;
        // With a limit of 0 a queued task could not finish in time, so success shows that it was
        // called directly.
        QVERIFY(m_ui.SendToUiThread([&ranHere] { ranHere = true; }, 0));
        QVERIFY(ranHere);
    }

    void timedOutTaskStillRunsWithWhatItCaptured() {
        // Shared, so the string is still there when the task runs long after the sender gave up.
        // For the same reason the task holds its own copy of `report`, a local of the finished
        // thread.
        auto seen = std::make_shared<std::string>();
        bool sent = true;
        // The UI thread is busy (joining) while the sender gives up.
        std::thread worker([&sent, seen, this] {
            std::string report = "pad state 12";
            // The 20 ms pass while this thread is blocked in join(), so the task cannot run and
            // the call must report false.
            sent = m_ui.SendToUiThread([report, seen] { *seen = report; }, 20);
        });
        worker.join();
        QVERIFY(!sent);
        QVERIFY(seen->empty());
        // Processes events while it polls, which is when the abandoned task finally runs.
        QTRY_COMPARE(*seen, std::string("pad state 12"));
    }

    void closingTheWindowDuringARequestEndsOnceTheCallReturns_data() {
        QTest::addColumn<bool>("byWindowManager");
        QTest::newRow("termination request (close)") << false;
        QTest::newRow("close box of the disabled window") << true;
    }

    void closingTheWindowDuringARequestEndsOnceTheCallReturns() {
        QFETCH(bool, byWindowManager);
        TempDir dir;
        QtMainWindowHost host;
        int result = 99;
        bool hiddenBeforeReturn = false;
        int modalsAfter = 0;
        // Fires inside the event loop that InitInstance() runs further down, by which time the
        // host has its window.
        QTimer::singleShot(0, [&] {
            ConsoleWindow& window = *host.Window();
            CPleaseWaitDlg pleaseWait;
            pleaseWait.Create(window);
            pleaseWait.SetCommandText("End Ticket Button", true);
            pleaseWait.BeginCall();
            std::atomic<bool> closed{false};
            // The window is closed while the control call runs.
            QTimer::singleShot(50, &window, [&] {
                // The first form closes through the native window, as a click on the close box
                // does; the second calls the widget directly. Both must end in the same way.
                if (byWindowManager) {
                    window.windowHandle()->close();
                } else {
                    window.close();
                }
                closed = true;
            });
            platform::Event ended;
            {
                DelayedSetter worker(ended, [&] { return closed.load(); });
                const platform::WaitHandle handle = ended.Handle();
                result = window.UiThread().WaitWithMessagePump({&handle, 1});
            }
            // Taken before EndCall(), so it shows that closing hid the window while the request
            // was still running.
            hiddenBeforeReturn = window.isHidden();
            pleaseWait.EndCall();
            // The rest of the command opens no message box on a closed window; were one to open,
            // this timer would fire inside it and close it.
            QTimer probe;
            probe.setSingleShot(true);
            // Counts the message box and closes it, so that a wrong one fails the test instead of
            // hanging it. If none opens, no loop runs the timer before it is destroyed with the
            // lambda, and the count stays 0.
            QObject::connect(&probe, &QTimer::timeout, [&modalsAfter] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    ++modalsAfter;
                    box->done(0);
                }
            });
            probe.start(0);
            window.MessageBox("reply text");
            pleaseWait.DestroyWindow();
        });
        CConsoleApp app;
        // Runs the whole life of the window and returns false at its end, so everything below
        // looks at a finished session.
        QVERIFY(!app.InitInstance(host));
        JoinControlWorkers();
        QCOMPARE(result, 0);
        QVERIFY(hiddenBeforeReturn);
        QCOMPARE(modalsAfter, 0);
        // The host must have let go of its window as well, not merely hidden it.
        QCOMPARE(host.Window(), nullptr);
        QVERIFY(!dir.Read(kSettingsFile).empty());  // the closing path saved the settings
    }
};

QTEST_MAIN(PleaseWaitGuiTest)
#include "PleaseWaitGuiTest.moc"
