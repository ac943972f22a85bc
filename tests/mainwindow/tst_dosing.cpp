// What a start doses is what the panel shows: the boxes without a loaded recipe,
// the recipe while it is loaded, kept through the device's reports and followed
// through an edit. End to end through a pseudo-terminal.
#include "common/devicefixture.h"
#include "common/recipes.h"
#include "common/testmain.h"
#include "device/devicelink.h"
#include "device/runcontrol.h"
#include "dialogs/profileselectordialog.h"
#include "profiles/profilestore.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The device's answer to GET as far as the dispenser's dose goes.
void reportDispenser(MainWindowProbe &probe, int work, int repeat)
{
    // Only WORK and REPEAT vary between calls. PAUSE=1 and RESET=1000 stay fixed, and the mode
    // line keeps the panel in dispenser mode, so each test controls just the dose pair the panel
    // mirrors.
    probe.interpretLine("--- НАСТРОЙКИ ---");
    probe.interpretLine(QStringLiteral("📌 ДОЗАТОР: WORK=%1 PAUSE=1 RESET=1000").arg(work));
    probe.interpretLine(QStringLiteral("🔄 REPEAT: %1").arg(repeat));
    probe.interpretLine("📌 РЕЖИМ: ДОЗАТОР");
    probe.interpretLine("✅ Настройки загружены");
}

} // namespace

// Each slot builds its own DeviceFixture, window and probe, so no state passes from one test to
// the next; every start is checked against the exact lines written to the pseudo-terminal.
class DosingTest : public QObject
{
    Q_OBJECT

private slots:
    void startSendsWhatTheBoxesShow_data();
    void startSendsWhatTheBoxesShow();
    void estimateAndTotalFollowTheSentPair();
    void vacuumStartSendsTheShownWork();
    void reportKeepsTheLoadedRecipe_data();
    void reportKeepsTheLoadedRecipe();
    void reportedModeChangeDropsTheRecipe();
    void editedRecipeIsDosed();
    void recipeEditedDuringBoostPhaseBoostsOnce();
};

// Each row sets the panel up and lists the exact lines a start must write. A nonzero repeat sends
// the full chain even when the boxes equal the report ("as reported": 500 and 3 give SET WORK=500,
// SET REPEAT=3, START). Only an endless run whose boxes match a received report sends START alone.
// Before any report, or once the operator typed, the pair goes out in full.
void DosingTest::startSendsWhatTheBoxesShow_data()
{
    QTest::addColumn<bool>("droppedRecipe"); // a recipe of 350 ms × 2 was loaded, then dropped by an edit
    QTest::addColumn<int>("deviceWork");     // -1: no settings report yet
    QTest::addColumn<int>("deviceRepeat");
    QTest::addColumn<int>("typedWork"); // -1: not typed
    QTest::addColumn<QStringList>("wire");

    QTest::newRow("as reported") << false << 500 << 3 << -1
                                 << QStringList{"SET WORK=500", "SET REPEAT=3", "START"};
    QTest::newRow("typed, not set") << false << 500 << 3 << 640
                                    << QStringList{"SET WORK=640", "SET REPEAT=3", "START"};
    QTest::newRow("endless, the device holds it") << false << 500 << 0 << -1 << QStringList{"START"};
    QTest::newRow("endless, typed") << false << 500 << 0 << 640
                                    << QStringList{"SET WORK=640", "SET REPEAT=0", "START"};
    QTest::newRow("endless, before the first report")
        << false << -1 << 0 << -1 << QStringList{"SET WORK=500", "SET REPEAT=0", "START"};
    QTest::newRow("GET after a dropped recipe")
        << true << 500 << 3 << -1 << QStringList{"SET WORK=500", "SET REPEAT=3", "START"};
    QTest::newRow("endless after a dropped recipe")
        << true << -1 << 0 << 350 << QStringList{"SET WORK=350", "SET REPEAT=0", "START"};
}

void DosingTest::startSendsWhatTheBoxesShow()
{
    QFETCH(bool, droppedRecipe);
    QFETCH(int, deviceWork);
    QFETCH(int, deviceRepeat);
    QFETCH(int, typedWork);
    QFETCH(QStringList, wire);

    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    QSpinBox *work = probe.ui().workSpinBox;
    QSpinBox *repeat = probe.ui().repeatSpinBox;
    // Setting the repeat box to a value other than the recipe's 2 counts as an edit. That drops
    // the recipe, which the index of -1 confirms, before any report or typing happens.
    if (droppedRecipe) {
        loadStored(*window, recipe(350, 2));
        // In the "endless after a dropped recipe" row this sets 0. No report follows, so the 350
        // typed later is what the chain sends.
        repeat->setValue(deviceRepeat);
        QCOMPARE(probe.currentProfileIndex(), -1);
    }
    if (deviceWork >= 0)
        reportDispenser(probe, deviceWork, deviceRepeat);
    if (typedWork >= 0)
        work->setValue(typedWork);

    // The chain is fixed at the click. The edits of 990 and 7 right after it must not reach the
    // wire.
    probe.ui().startStopButton->click();
    // Typing after the click changes nothing the run sends.
    work->setValue(990);
    repeat->setValue(7);
    // The first quiet period covers the chain's spacing so the count can be checked. The second
    // waits another 600 ms so that a late extra step would also show up before the full
    // comparison.
    QVERIFY(fx.quiet(DeviceFixture::ChainMs));
    QCOMPARE(fx.lines.size(), wire.size());
    QVERIFY(fx.quiet(600)); // past any chain step still to come
    QCOMPARE(fx.lines, wire);
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("⏹ СТОП"));
    // Only START is logged as sent. The SET steps of the chain write without that log line, so
    // exactly one entry matches in every row.
    QCOMPARE(probe.log().filter("Отправлено"), QStringList{"✅ Отправлено: START"});
}

// The estimate and the totals use the pair actually sent: 640 typed over the reported 500, not the
// 990 typed after the click.
void DosingTest::estimateAndTotalFollowTheSentPair()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    reportDispenser(probe, 500, 3);
    probe.ui().workSpinBox->setValue(640);
    probe.ui().startStopButton->click();
    probe.ui().workSpinBox->setValue(990);
    QVERIFY(fx.quiet(DeviceFixture::ChainMs));
    QCOMPARE(fx.lines.size(), 3);
    QCOMPARE(fx.lines.first(), QStringLiteral("SET WORK=640"));

    probe.interpretLine("⏳ ОЖИДАНИЕ: 8 СЕК");
    // The device's rounded 8 s wait is rewritten from the sent pair: 3 cycles at 2.640 s each give
    // 7.92 s, shown as 7.9.
    QCOMPARE(probe.log().last(), QStringLiteral("⏳ ОЖИДАНИЕ: 7.9 СЕК (3 цикла × 2.640 СЕК)"));
    probe.interpretLine("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ");
    QCOMPARE(probe.totalCycles(), 3);
    // The total work time is kept in milliseconds: 3 × 2640 = 7920.
    QCOMPARE(probe.totalWorkTime(), 3 * 2640);
}

void DosingTest::vacuumStartSendsTheShownWork()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    // The report's 30 is below the work box's range, so the box clamps it to 50. The start sends
    // the shown 50 rather than the reported 30.
    probe.interpretLine("📌 ВАКУУМАТОР: WORK=30");
    probe.interpretLine("🔄 REPEAT: 2");
    probe.interpretLine("📌 РЕЖИМ: ВАКУУМАТОР");
    QCOMPARE(probe.ui().workSpinBox->value(), 50); // the box's smallest value
    const int start = probe.log().size();

    probe.ui().startStopButton->click();
    QVERIFY(fx.quiet(DeviceFixture::ChainMs));
    QCOMPARE(fx.lines.size(), 3);
    QCOMPARE(fx.lines, (QStringList{"SET WORK=50", "SET REPEAT=2", "START"}));
    // One warning, naming both the device's value and the value sent, comes before the START
    // entry.
    QCOMPARE(probe.log().mid(start),
             (QStringList{"⚠️ Значение прибора 30 вне диапазона поля: "
                          "отправлено "
                          "50",
                          "✅ Отправлено: START"}));
}

// recipe(800, 10, boost) splits the run. The normal chain sends 10 − boost repeats at 800, and the
// boost chain sends the boost count at the recipe's boost work of 1200.
void DosingTest::reportKeepsTheLoadedRecipe_data()
{
    QTest::addColumn<int>("boostCount");
    QTest::addColumn<QStringList>("wire"); // the normal chain, then the boost chain if any

    QTest::newRow("plain") << 0 << QStringList{"SET WORK=800", "SET REPEAT=10", "START"};
    QTest::newRow("boosted") << 3 << QStringList{"SET WORK=800",  "SET REPEAT=7", "START",
                                                 "SET WORK=1200", "SET REPEAT=3", "START"};
}

void DosingTest::reportKeepsTheLoadedRecipe()
{
    QFETCH(int, boostCount);
    QFETCH(QStringList, wire);

    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    loadStored(*window, recipe(800, 10, boostCount));
    const int loaded = probe.currentProfileIndex();
    QVERIFY(loaded >= 0);
    const int start = probe.log().size();

    // The report differs from the recipe, 500 and 2 against 800 and 10, yet the loaded recipe
    // stays: the index, label and boxes are unchanged and no reset is logged.
    reportDispenser(probe, 500, 2); // the device still holds its own values
    QCOMPARE(probe.currentProfileIndex(), loaded);
    QVERIFY(probe.log().mid(start).filter("профиль сброшен").isEmpty());
    QCOMPARE(probe.ui().workSpinBox->value(), 800);
    QCOMPARE(probe.ui().repeatSpinBox->value(), 10);
    QCOMPARE(probe.ui().selectedProfileLabel->text(), QStringLiteral("📦 0805 (Резистор)"));
    // The mirror learns the device's values all the same.
    QCOMPARE(probe.dispenserWork(), 500);
    QCOMPARE(probe.repeatCount(), 2);
    // With a boost of 3 the normal phase is 10 − 3 = 7. Without a boost it is the full 10.
    QCOMPARE(probe.normalRepeat(), boostCount ? 7 : 10);

    probe.ui().startStopButton->click();
    QVERIFY(fx.quiet(DeviceFixture::ChainMs));
    QCOMPARE(fx.lines.size(), 3);
    if (boostCount) {
        // The boost chain starts only after the device reports that all cycles are done. The wire
        // then grows from 3 to 6 lines.
        probe.interpretLine("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ");
        QVERIFY(fx.quiet(DeviceFixture::ChainMs));
        QCOMPARE(fx.lines.size(), 6);
    }
    QCOMPARE(fx.lines, wire);
}

void DosingTest::reportedModeChangeDropsTheRecipe()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    loadStored(*window, recipe(800, 10));
    // A vacuum work value arrives while the panel is still in dispenser mode. It becomes visible
    // in the work box only after the mode switch below.
    probe.interpretLine("📌 ВАКУУМАТОР: WORK=90");
    const int start = probe.log().size();

    // The same mode again changes nothing of the recipe.
    probe.interpretLine("📌 РЕЖИМ: ДОЗАТОР");
    QVERIFY(probe.currentProfileIndex() >= 0);
    // A repeat of the current mode logs nothing, so the log stays empty from this point on.
    QCOMPARE(probe.log().mid(start), QStringList());

    // The device in the other mode: the recipe goes as with the mode button.
    probe.interpretLine("📌 РЕЖИМ: ВАКУУМАТОР");
    QCOMPARE(probe.currentProfileIndex(), -1);
    QCOMPARE(probe.log().mid(start),
             QStringList{"⚠️ Параметры изменены, профиль сброшен"});
    QCOMPARE(probe.ui().selectedProfileLabel->text(), QStringLiteral("Профиль: ---"));
    // After the switch the work box shows the stored vacuum value of 90, not the recipe's 800.
    QCOMPARE(probe.ui().workSpinBox->value(), 90);
}

// The loaded recipe edited in the selector's editor, also renamed: the panel loads
// the saved recipe, and the next start doses it.
void DosingTest::editedRecipeIsDosed()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    ProfileStore *store = probe.store();
    store->addProfile(recipe(300, 5));
    Profile other = recipe(400, 5);
    other.name = "1206";
    store->addProfile(other);
    // The first stored recipe (300 × 5) is applied directly, so the edit below targets index 0
    // while a second recipe also exists.
    window->applyProfile(store->profileAt(0));

    // The paste button opens the selector dialog as a child of the window. findChild finds it
    // there, so the test can emit its signal.
    probe.ui().pasteButton->click();
    auto *selector = window->findChild<ProfileSelectorDialog *>();
    QVERIFY(selector);
    Profile edited = store->profileAt(probe.currentProfileIndex());
    edited.name = "2010";
    edited.steps = {{900, 4}};
    const int oldIndex = probe.currentProfileIndex();
    // The store is updated before profileSaved is emitted, in the same order the editor uses. The
    // panel then reloads from the store, not from a stale copy. reject closes the dialog without
    // picking a recipe.
    store->updateProfile(oldIndex, edited);
    const int start = probe.log().size();
    emit selector->profileSaved(oldIndex, edited);
    selector->reject();

    QCOMPARE(probe.log().mid(start),
             (QStringList{"📦 Загружен профиль: 2010 (Резистор) (WORK: 900 мс, REPEAT: 4)",
                          "🔄 Текущий профиль обновлён"}));
    // The name is read back through the current index. This shows that the rename to 2010 is
    // followed and no stale entry is held.
    QCOMPARE(store->profileAt(probe.currentProfileIndex()).name, QStringLiteral("2010"));
    QCOMPARE(probe.ui().selectedProfileLabel->text(), QStringLiteral("📦 2010 (Резистор)"));

    probe.ui().startStopButton->click();
    QVERIFY(fx.quiet(DeviceFixture::ChainMs));
    QCOMPARE(fx.lines.size(), 3);
    QCOMPARE(fx.lines, (QStringList{"SET WORK=900", "SET REPEAT=4", "START"}));
}

void DosingTest::recipeEditedDuringBoostPhaseBoostsOnce()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    // The recipe is 800 × 10 with a boost of 3. After both chains run (6 lines), the panel is in
    // its boost phase when the edit arrives.
    loadStored(*window, recipe(800, 10, 3));
    probe.ui().startStopButton->click();
    QVERIFY(fx.quiet(DeviceFixture::ChainMs));
    QCOMPARE(fx.lines.size(), 3);
    probe.interpretLine("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ");
    QVERIFY(fx.quiet(DeviceFixture::ChainMs));
    QCOMPARE(fx.lines.size(), 6);
    QVERIFY(probe.boostPhase());

    probe.ui().pasteButton->click();
    auto *selector = window->findChild<ProfileSelectorDialog *>();
    QVERIFY(selector);
    const int index = probe.currentProfileIndex();
    Profile edited = probe.store()->profileAt(index);
    // Only the steps change. The copy keeps the rest of the stored recipe, including its boost of
    // 3.
    edited.steps = {{900, 10}};
    probe.store()->updateProfile(index, edited);
    emit selector->profileSaved(index, edited);
    selector->reject();
    QCOMPARE(probe.log().last(), QStringLiteral("🔄 Текущий профиль обновлён"));

    // The boost phase under way ends the run; the next start doses the edit.
    probe.interpretLine("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ");
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("▶ СТАРТ"));
    QCOMPARE(probe.totalCycles(), 10);
    // After the stop, the start button stays locked for ClickLockMs. Clicking earlier would be
    // ignored, so the test waits until it is no longer busy.
    QVERIFY(fx.quiet(RunControl::ClickLockMs));
    QVERIFY(!probe.startStopBusy());
    probe.ui().startStopButton->click();
    QVERIFY(fx.quiet(DeviceFixture::ChainMs));
    QCOMPARE(fx.lines.size(), 9);
    // The next run doses the edit. Because the boost of 3 was kept, the normal chain sends 10 − 3
    // = 7 repeats at 900.
    QCOMPARE(fx.lines.mid(6), (QStringList{"SET WORK=900", "SET REPEAT=7", "START"}));
}

RUZIRO_TEST_MAIN(DosingTest)
#include "tst_dosing.moc"
