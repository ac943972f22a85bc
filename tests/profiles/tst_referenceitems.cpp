// The items the calibration tools offer for the reference: one per profile, every
// one different, so the chosen item names exactly one profile.
#include "common/testmain.h"
#include "profiles/referenceitems.h"

#include <QSet>

namespace {

Profile profile(const QString &name, const QString &type, const QString &group)
{
    Profile p;
    p.name = name;
    p.type = type;
    p.group = group;
    return p;
}

} // namespace

class ReferenceItemsTest : public QObject
{
    Q_OBJECT

private slots:
    void items_data();
    void items();
    void items_hundredsAlikeEachOwnItem();
};

void ReferenceItemsTest::items_data()
{
    QTest::addColumn<QList<Profile>>("profiles");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("all different keep their text")
        << QList<Profile>{profile("0603", "Резистор", "Паста"), profile("0603", "Конденсатор", "Паста")}
        << QStringList{"0603 (Резистор)", "0603 (Конденсатор)"};
    QTest::newRow("paste and flux of one package")
        << QList<Profile>{profile("0603", "Резистор", "Паста"), profile("0805", "Резистор", "Паста"),
                          profile("0603", "Резистор", "Флюс")}
        << QStringList{"0603 (Резистор) — Паста", "0805 (Резистор)", "0603 (Резистор) — Флюс"};
    QTest::newRow("alike in one group are numbered in store order")
        << QList<Profile>{profile("SOT", "Диод", "Флюс"), profile("SOT", "Диод", "Паста"),
                          profile("SOT", "Диод", "Флюс")}
        << QStringList{"SOT (Диод) — Флюс #1", "SOT (Диод) — Паста", "SOT (Диод) — Флюс #2"};
    // "A (B)" of type "C" and "A" of type "B) (C" read the same.
    QTest::newRow("brackets in names and types")
        << QList<Profile>{profile("A (B)", "C", "Паста"), profile("A", "B) (C", "Паста")}
        << QStringList{"A (B) (C) — Паста #1", "A (B) (C) — Паста #2"};
    QTest::newRow("a name holding the group dash")
        << QList<Profile>{profile("R — Флюс", "T", "Паста"), profile("R", "T", "Флюс"),
                          profile("R", "T", "Паста")}
        << QStringList{"R — Флюс (T)", "R (T) — Флюс", "R (T) — Паста"};
    // The group itself ends in " #1": the number that would repeat it is skipped.
    QTest::newRow("a number already taken")
        << QList<Profile>{profile("R", "T", "G"), profile("R", "T", "G"), profile("R", "T", "G #1")}
        << QStringList{"R (T) — G #2", "R (T) — G #3", "R (T) — G #1"};
    QTest::newRow("empty name, type and group")
        << QList<Profile>{profile("", "", ""), profile("", "", "")} << QStringList{" () —  #1", " () —  #2"};
}

void ReferenceItemsTest::items()
{
    QFETCH(QList<Profile>, profiles);
    QFETCH(QStringList, expected);
    QCOMPARE(referenceItems(profiles), expected);
}

void ReferenceItemsTest::items_hundredsAlikeEachOwnItem()
{
    // Hundreds of one package in both groups, with names that look like items of
    // their own ("0603 (Резистор) — Флюс #2" as a name).
    QList<Profile> profiles;
    for (int i = 0; i < 300; ++i)
        profiles << profile("0603", "Резистор", i % 2 ? "Флюс" : "Паста");
    for (int i = 1; i <= 5; ++i)
        profiles << profile("0603 (Резистор) — Флюс #" + QString::number(i), "Резистор", "Флюс");
    const QStringList items = referenceItems(profiles);
    QCOMPARE(items.size(), profiles.size());
    QCOMPARE(QSet<QString>(items.cbegin(), items.cend()).size(), items.size());
    QCOMPARE(items.at(0), QStringLiteral("0603 (Резистор) — Паста #1"));
    QCOMPARE(items.at(1), QStringLiteral("0603 (Резистор) — Флюс #1"));
    QCOMPARE(items.at(299), QStringLiteral("0603 (Резистор) — Флюс #150"));
    QCOMPARE(items.at(300), QStringLiteral("0603 (Резистор) — Флюс #1 (Резистор)"));
}

RUZIRO_TEST_MAIN(ReferenceItemsTest)
#include "tst_referenceitems.moc"
