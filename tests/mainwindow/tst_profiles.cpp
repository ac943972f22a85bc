// The main window's side of profiles: loading a profile into the dose plan,
// dropping it, opening the selectors, following the loaded profile through the
// dialogs' changes, and the two calibration tools.
#include "common/panelfixture.h"
#include "common/testmain.h"
#include "dialogs/profileselectordialog.h"
#include "profiles/calibrationbackup.h"
#include "profiles/profilestore.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Builds a non-default profile from the given name, type, group and steps. Boost and pad fields
// keep whatever a default-built Profile holds, so each test sets only the ones it checks.
Profile makeProfile(const QString &name, const QString &type, const QString &group, QList<ProfileStep> steps)
{
    Profile p;
    p.name = name;
    p.type = type;
    p.group = group;
    p.isDefault = false;
    p.steps = steps;
    return p;
}

} // namespace

// Each test builds its own PanelFixture and window, so nothing carries over between tests. Dialog
// answers are scripted ahead through fx.prompts and used in the order the window asks for them;
// asked() records every prompt for later checks.
class ProfilesTest : public QObject
{
    Q_OBJECT

private slots:
    void applyProfilePlan_data();
    void applyProfilePlan();
    void applyProfileWithoutSteps();
    void loadedLookAndReset();
    void longNameIsShortenedWithTheWholeCaptionInTheTooltip();
    void spinBoxChangeDropsProfileOnce();
    void setButtonsDropProfile();
    void duplicateProfilesReloadTheOneLoaded();
    void selectorOpensOncePerGroup();
    void loadedProfileFollowsStoreChanges();
    void runEndReloadsProfile();
    void correction_data();
    void correction();
    void correctionStops_data();
    void correctionStops();
    void areaRecalculation();
    void areaWithoutPadSize();
    void referenceWithoutPositiveWorkRefused();
    void emptyStoreLines();
};

// Each row's plan comes from the profile's last step. For 800×10 with boost count 3 and multiplier
// 1.5: normal repeat 10−3=7, boost work 800×1.5=1200, boost repeat 3. A count above the repeat
// leaves 0 normal doses and still boosts 5. 333×1.5=499.5 ends as 499. 3000000×10 stops at
// 3600000. Count 0 or boost off gives no boost phase.
void ProfilesTest::applyProfilePlan_data()
{
    QTest::addColumn<QList<ProfileStep>>("steps");
    QTest::addColumn<bool>("boost");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("multiplier");
    QTest::addColumn<QList<int>>("plan");  // normalWork, normalRepeat, boostWork, boostRepeat, profileBoost
    QTest::addColumn<QList<int>>("spins"); // work, repeat
    QTest::addColumn<QString>("planText");

    const QList<ProfileStep> last800x10{{800, 10}};
    QTest::newRow("boost of the last doses")
        << last800x10 << true << 3 << 1.5 << QList<int>{800, 7, 1200, 3, 1} << QList<int>{800, 10}
        << "WORK: 800 мс-REPEAT: 7, WORK: 1200 мс-REPEAT: 3";
    QTest::newRow("boost disabled") << last800x10 << false << 3 << 1.5 << QList<int>{800, 10, 800, 0, 0}
                                    << QList<int>{800, 10} << "WORK: 800 мс, REPEAT: 10";
    QTest::newRow("boost count above repeat")
        << QList<ProfileStep>{{800, 3}} << true << 5 << 1.5 << QList<int>{800, 0, 1200, 5, 1}
        << QList<int>{800, 3} << "WORK: 800 мс-REPEAT: 0, WORK: 1200 мс-REPEAT: 5";
    QTest::newRow("only the last step counts")
        << QList<ProfileStep>{{100, 1}, {600, 4}} << false << 1 << 1.5 << QList<int>{600, 4, 600, 0, 0}
        << QList<int>{600, 4} << "WORK: 600 мс, REPEAT: 4";
    // The spin boxes clamp what they show (20 to 50, 2000 to 1000, and 3000000 to 100000 below)
    // while the plan keeps the profile's own numbers.
    QTest::newRow("work outside the spin box")
        << QList<ProfileStep>{{20, 2000}} << false << 1 << 1.5 << QList<int>{20, 2000, 20, 0, 0}
        << QList<int>{50, 1000} << "WORK: 20 мс, REPEAT: 2000";
    QTest::newRow("boost count zero") << last800x10 << true << 0 << 1.5 << QList<int>{800, 10, 800, 0, 0}
                                      << QList<int>{800, 10} << "WORK: 800 мс, REPEAT: 10";
    QTest::newRow("truncated, not rounded")
        << QList<ProfileStep>{{333, 4}} << true << 1 << 1.5 << QList<int>{333, 3, 499, 1, 1}
        << QList<int>{333, 4} << "WORK: 333 мс-REPEAT: 3, WORK: 499 мс-REPEAT: 1";
    QTest::newRow("boosted work bounded")
        << QList<ProfileStep>{{3000000, 4}} << true << 1 << 10.0 << QList<int>{3000000, 3, 3600000, 1, 1}
        << QList<int>{100000, 4} << "WORK: 3000000 мс-REPEAT: 3, WORK: 3600000 мс-REPEAT: 1";
}

// Loads a profile and checks it from several sides: the plan's five fields, what the spin boxes
// show, the dispenser's work, the repeat count, the stored index, and exactly one new log line.
void ProfilesTest::applyProfilePlan()
{
    QFETCH(QList<ProfileStep>, steps);
    QFETCH(bool, boost);
    QFETCH(int, count);
    QFETCH(double, multiplier);
    QFETCH(QList<int>, plan);
    QFETCH(QList<int>, spins);
    QFETCH(QString, planText);

    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    Profile p = makeProfile("0805", "Резистор", "Паста", steps);
    p.boostEnabled = boost;
    p.boostCount = count;
    p.boostMultiplier = multiplier;
    probe.store()->addProfile(p);

    const int start = probe.log().size();
    window->applyProfile(p);
    QCOMPARE(probe.normalWork(), plan[0]);
    QCOMPARE(probe.normalRepeat(), plan[1]);
    QCOMPARE(probe.boostWork(), plan[2]);
    QCOMPARE(probe.boostRepeat(), plan[3]);
    QCOMPARE(probe.profileBoost(), bool(plan[4]));
    QCOMPARE(probe.boostPending(), bool(plan[4]));
    QCOMPARE(probe.ui().workSpinBox->value(), spins[0]);
    QCOMPARE(probe.ui().repeatSpinBox->value(), spins[1]);
    QCOMPARE(probe.dispenserWork(), plan[0]);
    // The repeat count is the step's full repeat, not the plan's normal repeat. With 800×10 and
    // boost 3 it stays 10 while normalRepeat is 7.
    QCOMPARE(probe.repeatCount(), steps.last().repeat);
    // Index 0 because p is the only profile in the store, so applyProfile must find it there.
    QCOMPARE(probe.currentProfileIndex(), 0);
    // Loading never reports the spin boxes' own change as an operator's edit.
    QCOMPARE(probe.log().mid(start), QStringList{"📦 Загружен профиль: 0805 (Резистор) (" + planText + ")"});
}

// An empty profile is refused with a warning. The plan stays as it was and no profile counts as
// loaded.
void ProfilesTest::applyProfileWithoutSteps()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    // normalWork() hands back a writable reference. Setting 123 first shows whether the refused
    // load touched the plan.
    probe.normalWork() = 123;
    window->applyProfile(Profile());
    QCOMPARE(probe.log().last(), QStringLiteral("⚠️ Профиль не содержит шагов"));
    QCOMPARE(probe.normalWork(), 123);
    QCOMPARE(probe.currentProfileIndex(), -1);
}

// Checks how a loaded profile looks (caption, dark label style, scaled icon from the profile's
// image name), then what resetProfile clears and what it keeps.
void ProfilesTest::loadedLookAndReset()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    Profile p = makeProfile("SOT-23", "Транзистор", "Флюс", {{400, 2}});
    p.imageName = "defolt.jpg";
    probe.store()->addProfile(p);
    window->applyProfile(p);
    auto &ui = probe.ui();
    QCOMPARE(ui.selectedProfileLabel->text(), QStringLiteral("📦 SOT-23 (Транзистор)"));
    QVERIFY(ui.selectedProfileLabel->styleSheet().contains("background-color: #1a1a2e"));
    QVERIFY(!ui.profileIconLabel->pixmap().isNull()); // the built-in JPEG
    QVERIFY(ui.profileIconLabel->hasScaledContents());

    // Reset clears the caption, style, icon and index, but not the dose plan. The 400 loaded from
    // the step stays in force.
    window->resetProfile();
    QCOMPARE(probe.currentProfileIndex(), -1);
    QCOMPARE(ui.selectedProfileLabel->text(), QStringLiteral("Профиль: ---"));
    QCOMPARE(ui.selectedProfileLabel->styleSheet(), QStringLiteral("color: #6c7086;"));
    QVERIFY(ui.profileIconLabel->pixmap().isNull());
    QCOMPARE(probe.normalWork(), 400); // the plan's numbers stay
}

// A caption too wide for the label is cut to fit its contents rect and ends in "…". The full
// caption goes to the tooltip only while the tooltip check box is on and a profile is loaded.
void ProfilesTest::longNameIsShortenedWithTheWholeCaptionInTheTooltip()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const Profile p = makeProfile("Резистор 0402 для платы управления компрессором", "Выводной компонент",
                                  "Паста", {{400, 2}});
    probe.store()->addProfile(p);
    window->applyProfile(p);
    QLabel *label = probe.ui().selectedProfileLabel;
    const QString whole = QStringLiteral("📦 ") + p.name + QStringLiteral(" (Выводной компонент)");
    QVERIFY2(label->text().endsWith(QStringLiteral("…")), qPrintable(label->text()));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
    QCOMPARE(label->toolTip(), whole);

    probe.ui().tooltipCheckBox->setChecked(false);
    QCOMPARE(label->toolTip(), QString());
    probe.ui().tooltipCheckBox->setChecked(true);
    QCOMPARE(label->toolTip(), whole);

    // After a reset, turning tooltips off and on again must not bring back the caption of the
    // dropped profile.
    window->resetProfile();
    QCOMPARE(label->toolTip(), QString());
    probe.ui().tooltipCheckBox->setChecked(false);
    probe.ui().tooltipCheckBox->setChecked(true);
    QCOMPARE(label->toolTip(), QString());
}

// Loading the same profile twice changes the spin boxes without logging a drop. The next three
// edits log only one drop, since the profile is already dropped after the first.
void ProfilesTest::spinBoxChangeDropsProfileOnce()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const Profile p = makeProfile("0603", "Резистор", "Паста", {{300, 5}});
    probe.store()->addProfile(p);
    window->applyProfile(p);
    window->applyProfile(p);
    QVERIFY(probe.log().filter("профиль сброшен").isEmpty());

    probe.ui().workSpinBox->setValue(310);
    probe.ui().workSpinBox->setValue(320);
    probe.ui().repeatSpinBox->setValue(6);
    QCOMPARE(probe.log().filter("профиль сброшен"),
             QStringList{"⚠️ Параметры изменены, профиль сброшен"});
    QCOMPARE(probe.currentProfileIndex(), -1);

    // A mode switch that changes the work spin box drops a loaded profile too.
    window->applyProfile(p);
    // The private slot is called by name through the meta-object, as the button would do. The
    // count of 2 adds this drop to the earlier one.
    QMetaObject::invokeMethod(window.get(), "on_modeToggleButton_clicked");
    QCOMPARE(probe.currentProfileIndex(), -1);
    QCOMPARE(probe.log().filter("профиль сброшен").size(), 2);
}

// Runs the same checks for both set buttons. The signal blockers hold back the spin boxes' own
// change signals, so any drop must come from the set slot. They end with each pass, so the next
// applyProfile runs with signals on.
void ProfilesTest::setButtonsDropProfile()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const Profile p = makeProfile("0603", "Резистор", "Паста", {{300, 5}});
    probe.store()->addProfile(p);
    for (const char *slot : {"on_setWorkButton_clicked", "on_setRepeatButton_clicked"}) {
        window->applyProfile(p);
        // Values typed while the profile stays loaded (the spin boxes' own reaction aside).
        const QSignalBlocker workBlock(probe.ui().workSpinBox);
        const QSignalBlocker repeatBlock(probe.ui().repeatSpinBox);
        probe.ui().workSpinBox->setValue(700);
        probe.ui().repeatSpinBox->setValue(9);
        const int start = probe.log().size();
        QMetaObject::invokeMethod(window.get(), slot);
        QCOMPARE(probe.currentProfileIndex(), -1);
        // The drop message is the last of the lines logged by the slot.
        QCOMPARE(probe.log().mid(start).last(),
                 QStringLiteral("⚠️ Параметры изменены, профиль сброшен"));
        // The plan takes the value that was sent.
        if (QByteArray(slot).contains("Work"))
            QCOMPARE(probe.normalWork(), 700);
        else
            QCOMPARE(probe.normalRepeat(), 9);
    }
}

// The two profiles share name, type and group and differ only in steps. Loading one must point at
// that exact entry, not the first with a matching name.
void ProfilesTest::duplicateProfilesReloadTheOneLoaded()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.store()->addProfile(makeProfile("0805", "Резистор", "Паста", {{100, 1}}));
    probe.store()->addProfile(makeProfile("0805", "Резистор", "Паста", {{200, 2}}));
    // The store's order is not assumed. Whichever index holds the 200 ms step is the one expected.
    const int second = probe.store()->profileAt(0).steps.last().work == 200 ? 0 : 1;
    window->applyProfile(probe.store()->profileAt(second));
    QCOMPARE(probe.currentProfileIndex(), second);
}

// A second click on the paste button reuses the open selector, while flux opens its own, so there
// is one selector per group.
void ProfilesTest::selectorOpensOncePerGroup()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.store()->addProfile(makeProfile("0402", "Резистор", "Паста", {{250, 3}}));
    probe.ui().pasteButton->click();
    probe.ui().pasteButton->click();
    QCOMPARE(window->findChildren<ProfileSelectorDialog *>().size(), 1);
    auto *paste = window->findChild<ProfileSelectorDialog *>();
    QCOMPARE(paste->windowTitle(), QStringLiteral("Выбор профиля — Паста"));
    probe.ui().fluxButton->click();
    QCOMPARE(window->findChildren<ProfileSelectorDialog *>().size(), 2);

    // Loading through the selector fills the plan; the finished dialog goes away.
    auto *list = paste->findChild<QListWidget *>("profileList");
    // Row 1 is the item that loads the one stored profile, as the plan's 250 ms afterwards shows.
    paste->onItemDoubleClicked(list->item(1));
    QCOMPARE(probe.normalWork(), 250);
    QCOMPARE(probe.currentProfileIndex(), 0);
    // The finished dialog does not disappear at once, so the count is polled. A later paste click
    // then opens a new selector.
    QTRY_COMPARE(window->findChildren<ProfileSelectorDialog *>().size(), 1);
    probe.ui().pasteButton->click();
    QCOMPARE(window->findChildren<ProfileSelectorDialog *>().size(), 2);
}

// The window keeps the loaded profile as a store index. Each step changes the store directly, then
// emits the selector's signal as the dialog would, and checks that the index still names the same
// profile or is dropped.
void ProfilesTest::loadedProfileFollowsStoreChanges()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    ProfileStore *store = probe.store();
    store->addProfile(makeProfile("0603", "Резистор", "Паста", {{300, 5}}));
    store->addProfile(makeProfile("1206", "Резистор", "Паста", {{500, 5}}));
    window->applyProfile(store->profileAt(1));
    QCOMPARE(probe.currentProfileIndex(), 1);

    probe.ui().pasteButton->click();
    auto *selector = window->findChild<ProfileSelectorDialog *>();
    QVERIFY(selector);

    // Another profile added before it in the order.
    store->addProfile(makeProfile("0402", "Резистор", "Паста", {{200, 5}}));
    // An index of −1 marks a newly added profile. The loaded index must move so it still names
    // 1206, wherever the new one landed.
    emit selector->profileSaved(-1, store->profileAt(0));
    QCOMPARE(store->profileAt(probe.currentProfileIndex()).name, QStringLiteral("1206"));

    // The loaded profile itself renamed: followed to its new place.
    Profile renamed = store->profileAt(probe.currentProfileIndex());
    renamed.name = "0100";
    const int oldIndex = probe.currentProfileIndex();
    // The store is changed first and the signal sent afterwards with the old index. The window has
    // to find the renamed profile's new place from that.
    store->updateProfile(oldIndex, renamed);
    emit selector->profileSaved(oldIndex, renamed);
    QCOMPARE(store->profileAt(probe.currentProfileIndex()).name, QStringLiteral("0100"));

    // Another profile deleted.
    const int other = probe.currentProfileIndex() == 0 ? 1 : 0;
    store->removeProfile(other);
    emit selector->profileRemoved(other);
    QCOMPARE(store->profileAt(probe.currentProfileIndex()).name, QStringLiteral("0100"));

    // The loaded profile deleted: dropped.
    const int loaded = probe.currentProfileIndex();
    // Deleting the loaded profile itself resets it: the index goes to −1, the placeholder caption
    // returns, and a warning is logged.
    store->removeProfile(loaded);
    emit selector->profileRemoved(loaded);
    QCOMPARE(probe.currentProfileIndex(), -1);
    QCOMPARE(probe.ui().selectedProfileLabel->text(), QStringLiteral("Профиль: ---"));
    QCOMPARE(probe.log().last(),
             QStringLiteral(
                 "⚠️ Загруженный профиль удалён, профиль сброшен"));
}

// When the device reports that all cycles are done, the window loads the profile again. It logs
// the load, the reload and the done line, then an empty line. 800×5 with boost count 2 gives 800×3
// and 1200×2, so the default multiplier here works out to 1.5.
void ProfilesTest::runEndReloadsProfile()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    Profile p = makeProfile("0805", "Резистор", "Паста", {{800, 5}});
    p.boostEnabled = true;
    p.boostCount = 2;
    probe.store()->addProfile(p);
    window->applyProfile(p);
    // Clearing the flag stands for a finished boost phase. Seeing it set again afterwards proves
    // the reload re-armed it.
    probe.boostPending() = false; // the run's boost phase is over
    const int start = probe.log().size();
    probe.interpretLine("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ");
    QCOMPARE(
        probe.log().mid(start),
        (QStringList{"📦 Загружен профиль: 0805 (Резистор) (WORK: 800 мс-REPEAT: 3, WORK: 1200 мс-REPEAT: 2)",
                     "🔄 Профиль перезагружен для следующего запуска", "✅ Циклы завершены", QString()}));
    QVERIFY(probe.boostPending()); // re-armed for the next start
}

// The factor is newWork/oldWork, shown with two decimals. For 500/400=1.25: 300 becomes 375, and
// 2×1.25=2.5 becomes 3. For 1/1000 the factor shows as 0.00, and both 300 and 2 end at 1 ms.
void ProfilesTest::correction_data()
{
    QTest::addColumn<int>("oldWork");
    QTest::addColumn<int>("newWork");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");

    QTest::newRow("400 to 500") << 400 << 500 << "1.25" << QList<int>{300, 2} << QList<int>{375, 3};
    QTest::newRow("down to 1 ms") << 1000 << 1 << "0.00" << QList<int>{300, 2} << QList<int>{1, 1};
}

// Chooses reference A, gives it a new work and confirms. Every profile's work is then scaled, B's
// repeats are left alone, and B is reloaded as the current profile. The last line logged names the
// backup copy made before the change.
void ProfilesTest::correction()
{
    QFETCH(int, oldWork);
    QFETCH(int, newWork);
    QFETCH(QString, factor);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);

    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    ProfileStore *store = probe.store();
    store->addProfile(makeProfile("A", "Диод", "Паста", {{oldWork, 1}}));
    store->addProfile(makeProfile("B", "Резистор", "Паста", {{before[0], 3}, {before[1], 4}}));
    window->applyProfile(store->profileAt(1));

    fx.prompts->answer(QStringLiteral("A (Диод)"));
    fx.prompts->answer(newWork);
    fx.prompts->answer(true);
    const int start = probe.log().size();
    probe.ui().correctionButton->click();

    const auto &asked = fx.prompts->asked();
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked[0].title, QStringLiteral("Выбор эталонного профиля"));
    QCOMPARE(asked[0].text, QStringLiteral("Выберите профиль, который тестировали:"));
    // The choice lists every profile as "name (type)", in store order.
    QCOMPARE(asked[0].detail.toList().at(0).toStringList(), (QStringList{"A (Диод)", "B (Резистор)"}));
    QCOMPARE(asked[1].title, QStringLiteral("Новый WORK"));
    // The second prompt's detail holds the reference's current work, then 1, 3600000 and 100.
    QCOMPARE(asked[1].detail.toList(), (QVariantList{oldWork, 1, 3600000, 100}));
    QCOMPARE(asked[2].text,
             "Коэффициент = " + factor + "\nБудут изменены WORK во всех профилях.\nПродолжить?");

    const Profile b = store->profileAt(1);
    QCOMPARE(b.steps[0].work, after[0]);
    QCOMPARE(b.steps[1].work, after[1]);
    QCOMPARE(b.steps[1].repeat, 4);
    const QStringList logged = probe.log().mid(start);
    QCOMPARE(logged.first(), "✅ Корректировка применена: коэффициент " + factor);
    QCOMPARE(logged.at(logged.size() - 2), QStringLiteral("🔄 Текущий профиль обновлён"));
    QVERIFY(logged.last().startsWith(QStringLiteral("💾 Копия профилей до пересчёта: ")));
    // The reloaded plan takes B's last step, after[1].
    QCOMPARE(probe.normalWork(), after[1]);
}

// QVariant() answers a prompt as cancelled. Each row stops the chain at a different prompt.
// Entering 400, which A already has, stops before the confirmation with one warning line.
void ProfilesTest::correctionStops_data()
{
    QTest::addColumn<QVariantList>("answers");
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("choice cancelled") << QVariantList{QVariant()} << QStringList();
    QTest::newRow("work cancelled") << QVariantList{"A (Диод)", QVariant()} << QStringList();
    QTest::newRow("answered no") << QVariantList{"A (Диод)", 700, false} << QStringList();
    QTest::newRow("work unchanged")
        << QVariantList{"A (Диод)", 400}
        << QStringList{"⚠️ WORK не изменился, корректировка не нужна"};
}

// Whatever stops the chain, A's work stays 400. pending()==0 shows the window asked exactly as
// many prompts as there were scripted answers.
void ProfilesTest::correctionStops()
{
    QFETCH(QVariantList, answers);
    QFETCH(QStringList, logged);

    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.store()->addProfile(makeProfile("A", "Диод", "Паста", {{400, 1}}));
    for (const QVariant &a : answers)
        fx.prompts->answer(a);
    const int start = probe.log().size();
    probe.ui().correctionButton->click();
    QCOMPARE(probe.log().mid(start), logged);
    QCOMPARE(probe.store()->profileAt(0).steps[0].work, 400);
    QCOMPARE(fx.prompts->pending(), 0);
}

// REF's pad is 1.0×0.5=0.5 and BIG's is 2.0×0.5=1.0. With REF's new work of 200, BIG's twice the
// area gives 400. Both of REF's steps become 200. NONE has no pad size and is left alone.
void ProfilesTest::areaRecalculation()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    ProfileStore *store = probe.store();
    Profile ref = makeProfile("REF", "Резистор", "Паста", {{100, 1}, {150, 2}});
    ref.padWidth = 1.0;
    ref.padHeight = 0.5;
    Profile big = makeProfile("BIG", "Резистор", "Паста", {{10, 1}});
    big.padWidth = 2.0;
    big.padHeight = 0.5;
    Profile none = makeProfile("NONE", "Диод", "Паста", {{77, 1}});
    store->addProfile(ref);
    store->addProfile(big);
    store->addProfile(none);

    fx.prompts->answer(QStringLiteral("REF (Резистор)"));
    fx.prompts->answer(200);
    fx.prompts->answer(true);
    const int start = probe.log().size();
    probe.ui().calcByAreaButton->click();

    QCOMPARE(fx.prompts->asked()[1].title, QStringLiteral("Новый WORK для эталона"));
    // The work offered for the reference is its last step's, 150.
    QCOMPARE(fx.prompts->asked()[1].detail.toList().first().toInt(), 150);
    QCOMPARE(fx.prompts->asked()[2].text,
             QStringLiteral("Будут пересчитаны WORK для всех профилей с заданными размерами.\nПродолжить?"));
    for (const Profile &p : store->profiles()) {
        if (p.name == "REF")
            QCOMPARE(p.steps, (QList<ProfileStep>{{200, 1}, {200, 2}}));
        else if (p.name == "BIG")
            QCOMPARE(p.steps, (QList<ProfileStep>{{400, 1}}));
        else
            QCOMPARE(p.steps, (QList<ProfileStep>{{77, 1}}));
    }
    // No profile loaded: no reload line.
    const QStringList copies = CalibrationBackup::copies(fx.profileFile());
    // One recalculation leaves exactly one backup copy beside the profile file, and the log names
    // it.
    QCOMPARE(copies.size(), 1);
    QCOMPARE(probe.log().mid(start), (QStringList{"✅ WORK пересчитаны по площади (эталон: REF)",
                                                  "💾 Копия профилей до пересчёта: " + copies.first()}));
}

// A reference with no steps is offered 500 as its work. After the new work is given, the missing
// pad size stops the tool with a warning before any confirmation. The steps stay empty.
void ProfilesTest::areaWithoutPadSize()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.store()->addProfile(makeProfile("A", "Диод", "Паста", {}));
    fx.prompts->answer(QStringLiteral("A (Диод)"));
    fx.prompts->answer(900);
    probe.ui().calcByAreaButton->click();
    const auto &asked = fx.prompts->asked();
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked[1].detail.toList().first().toInt(), 500); // a reference without steps
    QCOMPARE(asked[2].kind, QStringLiteral("warning"));
    QCOMPARE(asked[2].title, QStringLiteral("Ошибка"));
    QCOMPARE(asked[2].text, QStringLiteral("У эталонного профиля не заданы размеры площадки.\n"
                                           "Сначала укажите их в редакторе профилей."));
    QVERIFY(probe.store()->profileAt(0).steps.isEmpty());
}

// For both tools, a reference whose work is 0 gets a warning right after it is chosen. Nothing is
// logged and the other profile's 300 is untouched. Each tool gets a fresh fixture and window.
void ProfilesTest::referenceWithoutPositiveWorkRefused()
{
    for (const char *slot : {"on_correctionButton_clicked", "on_calcByAreaButton_clicked"}) {
        PanelFixture fx;
        auto window = fx.makeWindow();
        MainWindowProbe probe(*window);
        Profile zero = makeProfile("Z", "Диод", "Паста", {{0, 1}});
        zero.padWidth = zero.padHeight = 1.0;
        probe.store()->addProfile(zero);
        probe.store()->addProfile(makeProfile("B", "Резистор", "Паста", {{300, 1}}));
        fx.prompts->answer(QStringLiteral("Z (Диод)"));
        const int start = probe.log().size();
        QMetaObject::invokeMethod(window.get(), slot);
        QCOMPARE(fx.prompts->asked().size(), 2);
        QCOMPARE(fx.prompts->asked()[1].kind, QStringLiteral("warning"));
        QCOMPARE(fx.prompts->asked()[1].title, QStringLiteral("Ошибка"));
        QCOMPARE(probe.log().mid(start), QStringList());
        QCOMPARE(probe.store()->profileAt(1).steps[0].work, 300);
    }
}

// With an empty store, each tool logs its own error and asks no prompt at all.
void ProfilesTest::emptyStoreLines()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.ui().correctionButton->click();
    QCOMPARE(probe.log().last(), QStringLiteral("❌ Нет профилей для корректировки"));
    probe.ui().calcByAreaButton->click();
    QCOMPARE(probe.log().last(), QStringLiteral("❌ Нет профилей для расчёта"));
    QVERIFY(fx.prompts->asked().isEmpty());
}

RUZIRO_TEST_MAIN(ProfilesTest)
#include "tst_profiles.moc"
