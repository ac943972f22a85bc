// The supervisor lock in the window: what it disables and refuses while locked,
// what stays allowed, the idle relock, the machine-wide PIN, and a start with
// --reset-lock. The lock's own rules are tested on their own; here, the wiring.
#include "app/resetlockstart.h"
#include "common/devicefixture.h"
#include "common/recipes.h"
#include "common/supervisorsettings.h"
#include "common/testmain.h"
#include "common/virtualclock.h"
#include "device/runcontrol.h"
#include "dialogs/profileselectordialog.h"
#include "dialogs/statisticsdialog.h"
#include "dialogs/supervisorcontrol.h"
#include "journal/journalformat.h"
#include "supervisor/pinhash.h"
#include "supervisor/supervisorlock.h"
#include "supervisor/supervisortexts.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Two different PINs, so machinePinWinsOverUserPin can tell which scope's stored hash the lock
// checks an entry against.
const QString Pin = QStringLiteral("246810");
const QString OtherPin = QStringLiteral("135791");

void storePin(QSettings::Scope scope, const QString &pin)
{
    // Only the derived hash's text is stored under the key "pin", never the PIN itself, and it
    // uses the iteration count PinHash names as its minimum.
    SupervisorSettings::write(scope, QStringLiteral("pin"),
                              PinHash::derive(pin, PinHash::MinimumIterations).toString());
}

// A window with a per-user PIN set, on the virtual clock, connected to a device.
struct LockedPanelOnDevice
{
    // Members are built in declaration order before this body runs. So settings, clock and fx
    // already exist when the PIN is written, and the PIN is in place before connectedWindow builds
    // the window.
    LockedPanelOnDevice()
    {
        storePin(QSettings::UserScope, Pin);
        // When the device fixture failed, window stays null. Each test using this struct checks
        // fx.ok with QVERIFY before it touches the window.
        if (!fx.ok)
            return;
        // The clock is handed to the fixture before the window is made, in the same order the
        // PanelFixture tests use.
        fx.timeSource = &clock;
        window = fx.connectedWindow();
    }

    SupervisorSettings settings;
    VirtualClock clock;
    DeviceFixture fx;
    // Declared last, so it is destroyed first, before the fixture and clock it was made with.
    std::unique_ptr<MainWindow> window;
};

SupervisorControl *controlOf(MainWindow &window)
{
    // Looks the control up by object name. Callers dereference the result directly, so a renamed
    // control crashes the test instead of failing it.
    return window.findChild<SupervisorControl *>(QStringLiteral("supervisorControl"));
}

// Enters a PIN at the status-bar button as the supervisor does.
void enterPin(MainWindow &window, ScriptedPrompts &prompts, const QString &pin)
{
    // The answer is queued before the click, so the prompt that the click opens reads this PIN.
    prompts.answer(pin);
    controlOf(window)->click();
}

// Whether a control takes a change: enabled, and for a spin box not read-only.
bool takesChange(MainWindow &window, const QString &name)
{
    auto *widget = window.findChild<QWidget *>(name);
    // qFatal stops the whole run on a misspelt name instead of dereferencing null below.
    if (!widget)
        qFatal("no widget named %s", qPrintable(name));
    // A spin box can refuse input while still enabled, by being read-only, so both properties are
    // checked for it.
    if (auto *box = qobject_cast<QAbstractSpinBox *>(widget))
        return box->isEnabled() && !box->isReadOnly();
    return widget->isEnabled();
}

// The window's controls: guarded ones change what is dosed or what the device holds.
const QList<QPair<const char *, bool>> Controls = {
    {"setWorkButton", true},        {"setPauseButton", true},     {"setResetButton", true},
    {"setRepeatButton", true},      {"workSpinBox", true},        {"pauseSpinBox", true},
    {"resetSpinBox", true},         {"repeatSpinBox", true},      {"modeToggleButton", true},
    {"soundStatusButton", true},    {"soundTestButton", true},    {"applyIndicationButton", true},
    {"setIdleTimeoutButton", true}, {"idAccessSendButton", true}, {"idWriteSendButton", true},
    {"autonomousButton", true},     {"correctionButton", true},   {"calcByAreaButton", true},
    {"startStopButton", false},     {"getSettingsButton", false}, {"helpButton", false},
    {"pasteButton", false},         {"fluxButton", false},        {"statsButton", false},
    {"connectPortButton", false},
};

} // namespace

class SupervisorWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // One data row per control, tagged with its object name.
    void controlsFollowTheLock_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("guarded");
        for (const auto &[name, guarded] : Controls)
            QTest::newRow(name) << QString::fromLatin1(name) << guarded;
    }

    // Locked at start, open after the PIN, locked again after ten idle minutes;
    // input in between starts the idle time again.
    void controlsFollowTheLock()
    {
        QFETCH(QString, name);
        QFETCH(bool, guarded);
        // The PIN is stored before the window is made, so the window starts locked.
        SupervisorSettings settings;
        storePin(QSettings::UserScope, Pin);
        VirtualClock clock;
        PanelFixture fx;
        fx.timeSource = &clock;
        auto window = fx.makeWindow();
        MainWindowProbe probe(*window);

        QCOMPARE(controlOf(*window)->text(), SupervisorTexts::OperatorCaption);
        // Guarded controls refuse a change, and unguarded ones take it even while locked.
        QCOMPARE(takesChange(*window, name), !guarded);

        enterPin(*window, *fx.prompts, Pin);
        QCOMPARE(controlOf(*window)->text(), SupervisorTexts::SupervisorCaption);
        // The last log line confirms that the PIN entry itself opened the lock.
        QCOMPARE(probe.log().last(), SupervisorTexts::SupervisorOpened);
        QVERIFY(takesChange(*window, name));

        // With IdleMs written as T: after T-1000 ms open, a key press in the log restarts the idle
        // time. After 2000 ms more, T+1000 ms have passed since opening but only 2000 since input,
        // so the lock must still be open.
        clock.advance(SupervisorLock::IdleMs - 1000);
        QTest::keyClick(probe.ui().logTextEdit, Qt::Key_Down);
        clock.advance(2000);
        QVERIFY(probe.supervisorLock().isOpen());
        QVERIFY(takesChange(*window, name));

        // Now 2000+T ms have passed since the last input, at least IdleMs, so the lock closes and
        // logs OperatorMode.
        clock.advance(SupervisorLock::IdleMs);
        QVERIFY(probe.supervisorLock().isLocked());
        QCOMPARE(probe.log().last(), SupervisorTexts::OperatorMode);
        // The idle relock restores the same enabled state as at start: unguarded controls still
        // take changes.
        QCOMPARE(takesChange(*window, name), !guarded);
    }

    // The selector's new, edit and delete and the statistics reset, also in
    // dialogs open while the lock changes; loading stays allowed.
    void dialogsFollowTheLock()
    {
        SupervisorSettings settings;
        storePin(QSettings::UserScope, Pin);
        VirtualClock clock;
        PanelFixture fx;
        fx.timeSource = &clock;
        auto window = fx.makeWindow();
        MainWindowProbe probe(*window);
        // One stored profile gives the selector a row to select, and gives the delete attempt
        // something that could be removed.
        probe.store()->addProfile(recipe(800, 10));

        probe.ui().pasteButton->click();
        auto *selector = window->findChild<ProfileSelectorDialog *>();
        QVERIFY(selector);
        auto *list = selector->findChild<QListWidget *>();
        // Rows without ItemIsSelectable are skipped. Each selectable row is made current in turn,
        // so the last selectable row ends up selected.
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->flags() & Qt::ItemIsSelectable)
                list->setCurrentRow(row);
        // Called directly so the selector's buttons reflect the selection before the first check.
        selector->updateButtons();
        probe.ui().statsButton->click();
        StatisticsDialog *stats = probe.statisticsDialog();
        QVERIFY(stats);
        const auto button = [](QWidget *dialog, const char *name) {
            return dialog->findChild<QPushButton *>(QLatin1String(name));
        };

        // Load must stay enabled in both states. The add/edit/delete buttons and the statistics
        // reset must follow the lock.
        const auto check = [&](bool open) {
            QCOMPARE(button(selector, "loadButton")->isEnabled(), true);
            for (const char *name : {"addButton", "editButton", "deleteButton"})
                QCOMPARE(button(selector, name)->isEnabled(), open);
            QCOMPARE(button(stats, "resetButton")->isEnabled(), open);
        };
        check(false);

        // Asked for anyway: one refusal, no editor, nothing removed.
        const int start = probe.log().size();
        // The slots are called directly, past the disabled buttons, so the refusal inside the
        // handlers is exercised. Each call must log exactly one OnlySupervisor line, two in all.
        selector->onAddClicked();
        selector->onDeleteClicked();
        QCOMPARE(probe.log().mid(start), QStringList(2, SupervisorTexts::OnlySupervisor));
        // No prompt was asked, so neither an editor nor a confirmation was opened.
        QVERIFY(fx.prompts->asked().isEmpty());
        QCOMPARE(probe.store()->profiles().size(), 1);

        // Both dialogs are already open. Their buttons must update when the lock opens and when
        // lock() closes it again.
        enterPin(*window, *fx.prompts, Pin);
        check(true);
        probe.supervisorLock().lock();
        check(false);

        // Loading still works while locked and selects the only stored profile.
        selector->onLoadClicked();
        QCOMPARE(probe.currentProfileIndex(), 0);
    }

    void refusedHandler_saysOnceAndSendsNothing_data()
    {
        QTest::addColumn<QString>("handler");
        // Each name is a window slot behind a guarded control, invoked by name through the
        // meta-object system.
        for (const char *handler :
             {"on_setWorkButton_clicked", "on_setPauseButton_clicked", "on_setResetButton_clicked",
              "on_setRepeatButton_clicked", "on_modeToggleButton_clicked", "on_soundStatusButton_clicked",
              "on_soundTestButton_clicked", "on_applyIndicationButton_clicked",
              "on_setIdleTimeoutButton_clicked", "on_idAccessSendButton_clicked",
              "on_idWriteSendButton_clicked", "on_autonomousButton_clicked", "on_correctionButton_clicked",
              "on_calcByAreaButton_clicked"})
            QTest::newRow(handler) << QString::fromLatin1(handler);
    }

    void refusedHandler_saysOnceAndSendsNothing()
    {
        QFETCH(QString, handler);
        LockedPanelOnDevice panel;
        QVERIFY(panel.fx.ok);
        DeviceFixture &fx = panel.fx;
        auto &window = panel.window;
        MainWindowProbe probe(*window);
        QVERIFY(fx.settle());
        // A profile, line-edit text and an indication choice are filled in, so a handler that went
        // ahead would have something to send. The line-edit text is checked unchanged afterwards.
        probe.store()->addProfile(recipe(800, 10));
        probe.ui().lineEdit->setText(QStringLiteral("1234"));
        probe.ui().indicationComboBox->setCurrentIndex(2);
        const int start = probe.log().size();

        // invokeMethod returns false when no slot has that name, so a misspelt row fails here
        // instead of passing silently.
        QVERIFY(QMetaObject::invokeMethod(window.get(), handler.toLatin1().constData()));
        QCOMPARE(probe.log().mid(start), QStringList{SupervisorTexts::OnlySupervisor});
        QVERIFY(fx.prompts->asked().isEmpty());
        QVERIFY(fx.quiet(600));
        // fx.lines stays empty after the quiet wait, so no line reached the device.
        QCOMPARE(fx.lines, QStringList());
        QCOMPARE(probe.ui().lineEdit->text(), QStringLiteral("1234"));
    }

    // The statistics dialog asked for a reset while the lock closed: refused, and
    // its counters come back.
    void refusedStatisticsReset_keepsTheCounters()
    {
        LockedPanelOnDevice panel;
        QVERIFY(panel.fx.ok);
        DeviceFixture &fx = panel.fx;
        auto &window = panel.window;
        MainWindowProbe probe(*window);
        QVERIFY(fx.settle());
        // A non-zero count makes it visible afterwards that the reset did not clear it.
        probe.startCount() = 7;
        enterPin(*window, *fx.prompts, Pin);
        probe.ui().statsButton->click();
        StatisticsDialog *stats = probe.statisticsDialog();
        // The code is typed, then the lock closes before the request is handled.
        QObject::connect(stats, &StatisticsDialog::codeDialogOpen, window.get(), [&](bool open) {
            if (!open)
                probe.supervisorLock().lock();
        });
        // The code the statistics dialog's prompt reads.
        fx.prompts->answer(QStringLiteral("0000"));
        const int start = probe.log().size();
        stats->onResetClicked();

        // The lock() in the handler logs OperatorMode first. The reset then finds the lock closed
        // and logs one refusal.
        QCOMPARE(probe.log().mid(start),
                 (QStringList{SupervisorTexts::OperatorMode, SupervisorTexts::OnlySupervisor}));
        QVERIFY(fx.quiet(600));
        QCOMPARE(fx.lines, QStringList());
        // The label still reads 7, and no pending reset is shown.
        QCOMPARE(stats->findChild<QLabel *>(QStringLiteral("startCountLabel"))->text(), QStringLiteral("7"));
        QVERIFY(!stats->findChild<QLabel *>(QStringLiteral("resetPendingLabel"))->isVisibleTo(stats));
    }

    // Locked, the operator applies a recipe and runs it.
    void lockedOperatorRunsARecipe()
    {
        LockedPanelOnDevice panel;
        QVERIFY(panel.fx.ok);
        DeviceFixture &fx = panel.fx;
        auto &window = panel.window;
        MainWindowProbe probe(*window);
        QVERIFY(fx.settle());
        QVERIFY(probe.supervisorLock().isLocked());

        // recipe(800, 10) is applied, and starting it must send exactly the work and repeat
        // values, then START.
        loadStored(*window, recipe(800, 10));
        probe.ui().startStopButton->click();
        // Waits at least RunControl::ClickLockMs, so all lines of the start have arrived before
        // they are compared.
        QVERIFY(fx.quiet(RunControl::ClickLockMs));
        QCOMPARE(fx.lines, (QStringList{"SET WORK=800", "SET REPEAT=10", "START"}));
        // Nothing in the whole log was refused while the operator used this path.
        QVERIFY(probe.log().filter(SupervisorTexts::OnlySupervisor).isEmpty());
    }

    // Without a PIN the button only offers to set one, and nothing is refused.
    void noPin_changesNothing()
    {
        // No PIN is stored in either scope here.
        SupervisorSettings settings;
        PanelFixture fx;
        auto window = fx.makeWindow();
        MainWindowProbe probe(*window);
        QCOMPARE(controlOf(*window)->text(), SupervisorTexts::UnusedCaption);
        // Every control takes changes, guarded ones included, since there is no PIN to guard with.
        for (const auto &[name, guarded] : Controls)
            QVERIFY2(takesChange(*window, QString::fromLatin1(name)), name);
        // A guarded button's click goes through without a refusal.
        probe.ui().setWorkButton->click();
        QVERIFY(probe.log().filter(SupervisorTexts::OnlySupervisor).isEmpty());
    }

    void machinePinWinsOverUserPin()
    {
        SupervisorSettings settings;
        storePin(QSettings::UserScope, Pin);
        storePin(QSettings::SystemScope, OtherPin);
        VirtualClock clock;
        PanelFixture fx;
        fx.timeSource = &clock;
        auto window = fx.makeWindow();
        MainWindowProbe probe(*window);

        // The user-scope PIN is rejected as wrong because the machine-scope PIN is the one
        // checked, so setWorkButton stays disabled.
        enterPin(*window, *fx.prompts, Pin);
        QCOMPARE(probe.log().last(), SupervisorTexts::WrongPin);
        QVERIFY(!probe.ui().setWorkButton->isEnabled());
        enterPin(*window, *fx.prompts, OtherPin);
        QCOMPARE(probe.log().last(), SupervisorTexts::SupervisorOpened);
        QVERIFY(probe.ui().setWorkButton->isEnabled());
    }

    void resetLockOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("requested");
        QTest::newRow("none") << QStringList{"ruziro-rudi"} << false;
        QTest::newRow("alone") << QStringList{"ruziro-rudi", "--reset-lock"} << true;
        // The option counts anywhere after the program name, among unrelated arguments.
        QTest::newRow("among others") << QStringList{"ruziro-rudi", "-x", "--reset-lock", "y"} << true;
        // Only an exact match counts: a longer option or the text without dashes is not a request.
        QTest::newRow("similar") << QStringList{"ruziro-rudi", "--reset-locks", "reset-lock"} << false;
        // The first argument is the program's own name, so --reset-lock in that position alone is
        // not a request.
        QTest::newRow("program's name") << QStringList{"--reset-lock"} << false;
    }

    void resetLockOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, requested);
        QCOMPARE(ResetLockStart::requested(arguments), requested);
    }

    // What main runs for --reset-lock: the PIN goes after the confirmation, and the
    // day journal gets the one line, without a port.
    void resetLockAtStart_journalsTheRemoval_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("confirmed") << true << 0;
        QTest::newRow("declined") << false << 1;
    }

    void resetLockAtStart_journalsTheRemoval()
    {
        QFETCH(bool, confirmed);
        QFETCH(int, exitCode);
        SupervisorSettings settings;
        storePin(QSettings::UserScope, Pin);
        VirtualClock clock;
        QTemporaryDir journal;
        ScriptedPrompts prompts;
        // The confirmation prompt reads this yes or no answer.
        prompts.answer(confirmed);

        // Exit code 0 when confirmed, 1 when declined.
        QCOMPARE(ResetLockStart::run(prompts, clock, journal.path()), exitCode);
        // A fresh lock on the same clock reads the stored settings. It guards only if the PIN
        // survived, that is, only if the removal was declined.
        QCOMPARE(SupervisorLock(clock).isGuarding(), !confirmed);
        const QStringList files = QDir(journal.path()).entryList(QDir::Files);
        if (!confirmed) {
            // Declining writes no journal file at all.
            QVERIFY(files.isEmpty());
            return;
        }
        // Exactly one file, named by JournalFormat for today's date.
        QCOMPARE(files, QStringList{JournalFormat::fileName(QDate::currentDate())});
        const QString text = QString::fromUtf8(TestSupport::readBytes(journal.filePath(files.first())));
        // The line ends with the "-" field standing in the port column, then the PinReset text.
        QVERIFY2(text.endsWith(QStringLiteral("\t-\t") + SupervisorTexts::PinReset + QLatin1Char('\n')),
                 qPrintable(text));
        // One newline in the file means exactly one journal line.
        QCOMPARE(text.count(QLatin1Char('\n')), 1);
    }
};

RUZIRO_TEST_MAIN(SupervisorWindowTest)
#include "tst_supervisor.moc"
