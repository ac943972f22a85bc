// The calibration tools take the reference the operator chose, and keep the
// profile file as it was before they rewrite it: that copy, put in place of the
// file while the panel is closed, brings every recipe back.
#include "common/files.h"
#include "common/panelfixture.h"
#include "common/testmain.h"
#include "profiles/calibrationbackup.h"
#include "profiles/profilestore.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSet>

using namespace TestSupport;

namespace {

using Works = QMap<QString, int>; // WORK by "name/group"

Profile makeProfile(const QString &name, const QString &type, const QString &group, int work, double width,
                    double height)
{
    Profile p;
    p.name = name;
    p.type = type;
    p.group = group;
    p.isDefault = false;
    p.steps = {{work, 3}, {work, 2}};
    p.padWidth = width;
    p.padHeight = height;
    return p;
}

// A paste and a flux recipe for one package, which read alike as "name (type)",
// beside a bigger package and one without a pad size.
void fillStore(ProfileStore &store)
{
    store.addProfile(makeProfile("0603", "Резистор", "Паста", 400, 1.0, 0.5));
    store.addProfile(makeProfile("0603", "Резистор", "Флюс", 200, 0.8, 0.5));
    store.addProfile(makeProfile("1206", "Резистор", "Паста", 600, 2.0, 1.0));
    store.addProfile(makeProfile("SOT", "Транзистор", "Паста", 300, 0, 0));
}

QString keyOf(const Profile &p)
{
    return p.name + '/' + p.group;
}

QStringList calibrationCopies(const PanelFixture &fx)
{
    return QDir(fx.dir.filePath("profiles")).entryList({"profiles.json.calib-*"}, QDir::Files);
}

} // namespace

class CalibrationTest : public QObject
{
    Q_OBJECT

private slots:
    void tools_useTheChosenFluxReferenceAndKeepARestorableCopy_data();
    void tools_useTheChosenFluxReferenceAndKeepARestorableCopy();
    void reference_amongHundredsAlikeIsTheOneChosen();
    void tools_stopWhenTheCopyCannotBeWritten_data();
    void tools_stopWhenTheCopyCannotBeWritten();
};

void CalibrationTest::tools_useTheChosenFluxReferenceAndKeepARestorableCopy_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("lastLine");
    QTest::addColumn<QString>("copySuffix");
    QTest::addColumn<Works>("works");

    // The flux recipe was measured: 200 ms became 300 ms.
    QTest::newRow("by dose")
        << "correctionButton"
        << "✅ Корректировка применена: коэффициент 1.50"
        << "-dose" << Works{{"0603/Паста", 600}, {"0603/Флюс", 300}, {"1206/Паста", 900}, {"SOT/Паста", 450}};
    // Ratio 1.5 and the flux pad's 0.4 mm²; the paste recipe of the same package
    // doses the measured WORK itself.
    QTest::newRow("by area") << "calcByAreaButton"
                             << "✅ WORK пересчитаны по площади (эталон: 0603)"
                             << "-area"
                             << Works{{"0603/Паста", 300},
                                      {"0603/Флюс", 300},
                                      {"1206/Паста", 1500},
                                      {"SOT/Паста", 300}};
}

void CalibrationTest::tools_useTheChosenFluxReferenceAndKeepARestorableCopy()
{
    QFETCH(QString, button);
    QFETCH(QString, lastLine);
    QFETCH(QString, copySuffix);
    QFETCH(Works, works);

    PanelFixture fx;
    {
        ProfileStore seed(fx.profileFile());
        fillStore(seed);
    }
    const QByteArray oldFile = readBytes(fx.profileFile());
    QList<Profile> before;
    {
        auto window = fx.makeWindow();
        MainWindowProbe probe(*window);
        before = probe.store()->profiles();
        const int flux = int(
            std::find_if(before.cbegin(), before.cend(), [](const Profile &p) { return p.group == "Флюс"; }) -
            before.cbegin());
        window->applyProfile(before.at(flux));

        fx.prompts->answer(QStringLiteral("0603 (Резистор) — Флюс"));
        fx.prompts->answer(300);
        fx.prompts->answer(true);
        const int start = probe.log().size();
        window->findChild<QPushButton *>(button)->click();

        const auto &asked = fx.prompts->asked();
        QCOMPARE(asked.size(), 3);
        QStringList offered = asked[0].detail.toList().at(0).toStringList();
        offered.sort();
        QCOMPARE(offered, (QStringList{"0603 (Резистор) — Паста", "0603 (Резистор) — Флюс", "1206 (Резистор)",
                                       "SOT (Транзистор)"}));
        QCOMPARE(asked[1].detail.toList().first().toInt(), 200); // the flux recipe's WORK

        // Only the works change, each as the flux reference gives it.
        const QList<Profile> after = probe.store()->profiles();
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            Profile expected = before.at(i);
            for (ProfileStep &step : expected.steps)
                step.work = works.value(keyOf(expected));
            QCOMPARE(after.at(i), expected);
        }
        QCOMPARE(probe.normalWork(), 300); // the loaded flux recipe, reloaded

        const QStringList copies = calibrationCopies(fx);
        QCOMPARE(copies.size(), 1);
        QVERIFY2(copies.first().endsWith(copySuffix), qPrintable(copies.first()));
        const QString copyPath = fx.dir.filePath("profiles/" + copies.first());
        QCOMPARE(probe.log().mid(start),
                 (QStringList{lastLine, "📦 Загружен профиль: 0603 (Резистор) (WORK: 300 мс, REPEAT: 2)",
                              "🔄 Текущий профиль обновлён",
                              "💾 Копия профилей до пересчёта: " + QDir::toNativeSeparators(copyPath)}));
        QCOMPARE(readBytes(copyPath), oldFile);
        QVERIFY(readBytes(fx.profileFile()) != oldFile);

        // Going back: with the panel closed, the copy takes the file's place.
    }
    const QString copyPath = fx.dir.filePath("profiles/" + calibrationCopies(fx).first());
    QVERIFY(QFile::remove(fx.profileFile()));
    QVERIFY(QFile::copy(copyPath, fx.profileFile()));
    auto window = fx.makeWindow();
    QCOMPARE(MainWindowProbe(*window).store()->profiles(), before);
    QCOMPARE(readBytes(fx.profileFile()), oldFile);
}

void CalibrationTest::reference_amongHundredsAlikeIsTheOneChosen()
{
    // Hundreds of one package in both groups, each with its own WORK, and names
    // that hold the dash, "#" and brackets of the items themselves.
    PanelFixture fx;
    {
        ProfileStore seed(fx.profileFile());
        for (int i = 0; i < 300; ++i) {
            const QString name = i % 3 ? QStringLiteral("R (0402) — Флюс #1") : QStringLiteral("R");
            seed.addProfile(makeProfile(name, "Резистор", i % 2 ? "Флюс" : "Паста", 1000 + i, 1.0, 1.0));
        }
    }
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const QList<Profile> stored = probe.store()->profiles();

    fx.prompts->cancel();
    probe.ui().correctionButton->click();
    const QStringList items = fx.prompts->asked().at(0).detail.toList().at(0).toStringList();
    QCOMPARE(items.size(), stored.size());
    QCOMPARE(QSet<QString>(items.cbegin(), items.cend()).size(), items.size());

    // Each item presets the WORK of its own profile, not of the first alike.
    for (int chosen : {0, 1, 2, 149, 150, 298, 299}) {
        fx.prompts->clear();
        fx.prompts->answer(items.at(chosen));
        fx.prompts->cancel();
        probe.ui().correctionButton->click();
        QCOMPARE(fx.prompts->asked().at(1).detail.toList().first().toInt(),
                 stored.at(chosen).steps.last().work);
    }
    QCOMPARE(probe.store()->profiles(), stored);
}

void CalibrationTest::tools_stopWhenTheCopyCannotBeWritten_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("by dose") << "correctionButton";
    QTest::newRow("by area") << "calcByAreaButton";
}

void CalibrationTest::tools_stopWhenTheCopyCannotBeWritten()
{
    QFETCH(QString, button);

    PanelFixture fx;
    {
        ProfileStore seed(fx.profileFile());
        fillStore(seed);
    }
    const QByteArray oldFile = readBytes(fx.profileFile());
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const QList<Profile> before = probe.store()->profiles();
    fx.prompts->answer(QStringLiteral("0603 (Резистор) — Паста"));
    fx.prompts->answer(500);
    fx.prompts->answer(true);
    const int start = probe.log().size();
    {
        // The disk is full: not even the copy fits.
        FileSizeLimit limit(qMax<rlim_t>(1, rlim_t(oldFile.size() / 2)));
        QVERIFY(limit.active());
        window->findChild<QPushButton *>(button)->click();
    }
    const QStringList logged = probe.log().mid(start);
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged.first().startsWith("❌ Не удалось сохранить копию профилей: ") &&
                 logged.first().endsWith("; пересчёт отменён"),
             qPrintable(logged.first()));
    QCOMPARE(probe.store()->profiles(), before);
    QCOMPARE(readBytes(fx.profileFile()), oldFile);
    QCOMPARE(calibrationCopies(fx), QStringList());
    QCOMPARE(QDir(fx.dir.filePath("profiles")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"profiles.json"});
}

RUZIRO_TEST_MAIN(CalibrationTest)
#include "tst_calibration.moc"
