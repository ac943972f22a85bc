/*
 * Tests that Profile::fromJson takes each key only when its JSON value has the expected type,
 * keeping the default otherwise and reporting through an optional bool whether anything present
 * was dropped. It also tests the step list, extractNumber and the lookup of Profile's meta-type by
 * name. Data rows give literal JSON that objectFrom parses. field picks one member by name as a
 * QVariant so one column can compare strings, bools, ints and doubles, and stepsText flattens the
 * steps into one comparable string.
 */
#include "common/testmain.h"
#include "profiles/profile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>

namespace {

QJsonObject objectFrom(const char *json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    // A broken literal stops the whole run, rather than a test passing on an empty object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("bad test JSON: %s", json);
    return document.object();
}

QVariant field(const Profile &p, const QString &name)
{
    if (name == QLatin1String("name"))
        return p.name;
    if (name == QLatin1String("type"))
        return p.type;
    if (name == QLatin1String("group"))
        return p.group;
    if (name == QLatin1String("package"))
        return p.package;
    if (name == QLatin1String("imageName"))
        return p.imageName;
    if (name == QLatin1String("isDefault"))
        return p.isDefault;
    if (name == QLatin1String("boostEnabled"))
        return p.boostEnabled;
    if (name == QLatin1String("boostCount"))
        return p.boostCount;
    if (name == QLatin1String("boostMultiplier"))
        return p.boostMultiplier;
    if (name == QLatin1String("padWidth"))
        return p.padWidth;
    if (name == QLatin1String("padHeight"))
        return p.padHeight;
    // An unknown field name in a data row stops the run.
    qFatal("unknown field %s", qPrintable(name));
}

// "800x3,500x3": work x repeat of each step, in order.
QString stepsText(const Profile &p)
{
    // A profile without steps gives an empty string.
    QStringList parts;
    for (const ProfileStep &step : p.steps)
        parts << QStringLiteral("%1x%2").arg(step.work).arg(step.repeat);
    return parts.join(QLatin1Char(','));
}

} // namespace

class ProfileTest : public QObject
{
    Q_OBJECT

private slots:
    void fromJson_readsEachKeyOnlyFromItsJsonType_data();
    void fromJson_readsEachKeyOnlyFromItsJsonType();
    void fromJson_emptyObjectGivesTheNewRecord();
    void fromJson_readsStepObjectsInOrder_data();
    void fromJson_readsStepObjectsInOrder();
    void extractNumber_readsFirstAsciiDigitRun_data();
    void extractNumber_readsFirstAsciiDigitRun();
    void profile_travelsInQueuedSignals();
};

// complete: whether everything present was taken in (a wrong JSON type is lost
// when the profile is written back, so the store keeps a copy of such a file).
void ProfileTest::fromJson_readsEachKeyOnlyFromItsJsonType_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("complete");

    // Adds one row: the JSON, the field to read, its expected value, and whether the read was
    // complete.
    const auto row = [](const char *tag, const char *json, const char *fieldName, const QVariant &value,
                        bool complete) {
        QTest::newRow(tag) << QByteArray(json) << QString::fromLatin1(fieldName) << value << complete;
    };
    row("name string", R"({"name": "0603 Паста"})", "name", QStringLiteral("0603 Паста"), true);
    row("name number", R"({"name": 603})", "name", QString(), false);
    row("name null", R"({"name": null})", "name", QString(), false);
    row("name missing", R"({})", "name", QString(), true);
    row("type string", R"({"type": "Резистор"})", "type", QStringLiteral("Резистор"), true);
    row("type bool", R"({"type": true})", "type", QString(), false);
    row("group string", R"({"group": "Флюс"})", "group", QStringLiteral("Флюс"), true);
    row("group array", R"({"group": ["Флюс"]})", "group", QString(), false);
    row("package string", R"({"package": "SOT-23"})", "package", QStringLiteral("SOT-23"), true);
    row("package object", R"({"package": {}})", "package", QString(), false);
    row("imageName string", R"({"imageName": "resistor.png"})", "imageName", QStringLiteral("resistor.png"),
        true);
    row("imageName number", R"({"imageName": 1})", "imageName", QString(), false);

    row("isDefault false", R"({"isDefault": false})", "isDefault", false, true);
    // A wrong type keeps the default true and marks the read incomplete, even when the text or
    // number looks like false.
    row("isDefault string false", R"({"isDefault": "false"})", "isDefault", true, false);
    row("isDefault number 0", R"({"isDefault": 0})", "isDefault", true, false);
    row("isDefault missing", R"({})", "isDefault", true, true);
    row("boostEnabled true", R"({"boostEnabled": true})", "boostEnabled", true, true);
    row("boostEnabled number 1", R"({"boostEnabled": 1})", "boostEnabled", false, false);
    row("boostEnabled missing", R"({})", "boostEnabled", false, true);

    row("boostCount integer", R"({"boostCount": 3})", "boostCount", 3, true);
    // Any JSON number is accepted when it is whole and fits an int: 1e3 gives 1000 and 4.0 gives
    // 4.
    row("boostCount whole in exponent form", R"({"boostCount": 1e3})", "boostCount", 1000, true);
    row("boostCount whole with fraction zero", R"({"boostCount": 4.0})", "boostCount", 4, true);
    row("boostCount int max", R"({"boostCount": 2147483647})", "boostCount", 2147483647, true);
    // 2147483648 does not fit an int, so the minimum is written as a long long and cast.
    row("boostCount int min", R"({"boostCount": -2147483648})", "boostCount", int(-2147483648LL), true);
    // Numbers outside int range or with a fraction keep the default 1 and mark the read
    // incomplete.
    row("boostCount above int", R"({"boostCount": 2147483648})", "boostCount", 1, false);
    row("boostCount below int", R"({"boostCount": -2147483649})", "boostCount", 1, false);
    row("boostCount fraction", R"({"boostCount": 2.5})", "boostCount", 1, false);
    row("boostCount string", R"({"boostCount": "2"})", "boostCount", 1, false);
    row("boostCount bool", R"({"boostCount": true})", "boostCount", 1, false);
    row("boostCount missing", R"({})", "boostCount", 1, true);

    row("boostMultiplier whole", R"({"boostMultiplier": 2})", "boostMultiplier", 2.0, true);
    row("boostMultiplier fraction", R"({"boostMultiplier": 1.25})", "boostMultiplier", 1.25, true);
    // No range check: -3 is kept even though the editor would not allow it.
    row("boostMultiplier out of editor range", R"({"boostMultiplier": -3})", "boostMultiplier", -3.0, true);
    row("boostMultiplier string", R"({"boostMultiplier": "2.5"})", "boostMultiplier", 1.5, false);
    row("boostMultiplier missing", R"({})", "boostMultiplier", 1.5, true);
    row("padWidth number", R"({"padWidth": 0.8})", "padWidth", 0.8, true);
    row("padWidth string", R"({"padWidth": "1.2"})", "padWidth", 0.0, false);
    row("padWidth missing", R"({})", "padWidth", 0.0, true);
    row("padHeight number", R"({"padHeight": 1e-3})", "padHeight", 0.001, true);
    row("padHeight bool", R"({"padHeight": false})", "padHeight", 0.0, false);
    row("padHeight missing", R"({})", "padHeight", 0.0, true);

    // Unknown keys are neither read nor counted as dropped, so the read stays complete.
    row("unknown keys are ignored", R"({"work": 800, "repeat": 5, "colour": "red"})", "name", QString(),
        true);
}

void ProfileTest::fromJson_readsEachKeyOnlyFromItsJsonType()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    QFETCH(bool, complete);

    // Starts as the opposite of the expected value, so a fromJson that left the flag untouched
    // would fail.
    bool wasComplete = !complete;
    const Profile profile = Profile::fromJson(objectFrom(json.constData()), &wasComplete);
    QCOMPARE(::field(profile, field), expected);
    QCOMPARE(wasComplete, complete);
    // Reading without the out-pointer must give the same profile.
    QCOMPARE(Profile::fromJson(objectFrom(json.constData())), profile);
}

void ProfileTest::fromJson_emptyObjectGivesTheNewRecord()
{
    const Profile profile = Profile::fromJson(QJsonObject());
    // The defaults read from an empty object are those of a default-constructed Profile.
    QCOMPARE(profile, Profile());
    QVERIFY(profile.isDefault);
    QCOMPARE(profile.boostCount, 1);
    QCOMPARE(profile.boostMultiplier, 1.5);
    QVERIFY(profile.steps.isEmpty());
}

void ProfileTest::fromJson_readsStepObjectsInOrder_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("complete");

    QTest::newRow("non-objects skipped, empty object is a step")
        << QByteArray(R"({"steps": [{"work": 800}, 5, {}]})") << "800x3,500x3" << false;
    QTest::newRow("order and both keys") << QByteArray(R"({"steps": [{"work": 100, "repeat": 0},
                                                                   {"repeat": 7, "work": 250}]})")
                                         << "100x0,250x7" << true;
    QTest::newRow("no range check") << QByteArray(R"({"steps": [{"work": -5, "repeat": 100000}]})")
                                    << "-5x100000" << true;
    QTest::newRow("wrong types take step defaults")
        << QByteArray(R"({"steps": [{"work": "800", "repeat": 2.5}]})") << "500x3" << false;
    QTest::newRow("null element skipped") << QByteArray(R"({"steps": [null]})") << "" << false;
    QTest::newRow("empty array") << QByteArray(R"({"steps": []})") << "" << true;
    QTest::newRow("missing") << QByteArray(R"({})") << "" << true;
    // An object instead of an array gives no steps and marks the read incomplete.
    QTest::newRow("not an array") << QByteArray(R"({"steps": {"work": 800}})") << "" << false;
}

void ProfileTest::fromJson_readsStepObjectsInOrder()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, steps);
    QFETCH(bool, complete);

    bool wasComplete = !complete;
    const Profile profile = Profile::fromJson(objectFrom(json.constData()), &wasComplete);
    QCOMPARE(stepsText(profile), steps);
    QCOMPARE(wasComplete, complete);
}

void ProfileTest::extractNumber_readsFirstAsciiDigitRun_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");

    QTest::newRow("leading zero") << "0603" << 603;
    QTest::newRow("after letters") << "SOT-23" << 23;
    QTest::newRow("no digits") << "SOIC" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("first run wins") << "1206 / 0805" << 1206;
    QTest::newRow("minus is no sign") << "R-5" << 5;
    // The largest int is read in full.
    QTest::newRow("int max") << "x2147483647" << 2147483647;
    // A digit run above int range gives 0.
    QTest::newRow("above int") << "2147483648" << 0;
    QTest::newRow("eleven digits") << "C12345678901" << 0;
    // Eleven digits are fine when the value fits, so overflow is judged by value, not by the
    // number of digits.
    QTest::newRow("eleven digits, small value") << "00000000001" << 1;
    // The leading non-ASCII digits are skipped, and the first run of ASCII digits, "3", is the
    // result.
    QTest::newRow("non-ASCII digits do not count") << QStringLiteral("٣ SOD-１２3") << 3;
}

void ProfileTest::extractNumber_readsFirstAsciiDigitRun()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(extractNumber(text), number);
}

void ProfileTest::profile_travelsInQueuedSignals()
{
    // The selector hands the chosen profile over by a signal; queued string-based
    // connections need the type known by name.
    QVERIFY(QMetaType::fromName("Profile").isValid());
    // The name must resolve to the very type fromType gives, not merely to some valid type.
    QCOMPARE(QMetaType::fromName("Profile"), QMetaType::fromType<Profile>());
}

RUZIRO_TEST_MAIN(ProfileTest)
#include "tst_profile.moc"
