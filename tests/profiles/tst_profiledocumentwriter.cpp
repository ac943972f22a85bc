/*
 * Checks that ProfileDocumentWriter produces exactly the bytes QJsonDocument writes for the same
 * profiles and types, even when one writer is reused across many writes. qtDocument builds the
 * expected text from Profile::toJson, and difference turns a mismatch into a message naming the
 * first differing byte and the line around it in both texts. The table-driven test writes short
 * series of stores chosen to stress escaping, number formatting, duplicates and edits. The random
 * test replays a seeded series of small changes, and the last test checks how many per-profile
 * texts the writer keeps after each write.
 */
#include "common/testmain.h"
#include "profiles/profiledocumentwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

// The writer must give exactly what Qt writes for the whole document, whatever the
// profiles hold and whatever it kept from the writes before.

namespace {

using Store = QList<Profile>;

// Reference output: one array entry per profile in store order, plus the types as a string array,
// serialised indented. Every comparison in this file treats these bytes as the truth.
QByteArray qtDocument(const Store &profiles, const QStringList &types)
{
    QJsonArray array;
    for (const Profile &profile : profiles)
        array.append(profile.toJson());
    // QJsonObject keeps its keys sorted, so "profiles" precedes "types" in the text whatever order
    // they are listed in here.
    const QJsonObject root{
        {QLatin1String("profiles"), array},
        {QLatin1String("types"), QJsonArray::fromStringList(types)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Empty when equal; otherwise where the two first differ, with the line around it.
QString difference(const QByteArray &written, const QByteArray &expected)
{
    if (written == expected)
        return QString();
    // Counts the shared prefix. The loop also stops at the shorter size, so if one text is a
    // prefix of the other, at is the shorter length. For "ab\ncd" against "ab\nce", at ends at 4.
    qsizetype at = 0;
    while (at < written.size() && at < expected.size() && written.at(at) == expected.at(at))
        ++at;
    const auto lineAround = [at](const QByteArray &bytes) {
        // The line starts one past the last newline before at. Searching from at - 1 keeps a
        // newline sitting exactly at at from being taken as the start, and the clamp keeps at == 0
        // valid. With no earlier newline, lastIndexOf gives -1 and the start becomes 0. Tracing
        // "ab\ncd" with at 4: the newline at 2 gives start 3, no later newline gives end 5, and
        // the line is "cd".
        const qsizetype start = bytes.lastIndexOf('\n', std::max<qsizetype>(at - 1, 0)) + 1;
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        return QString::fromUtf8(bytes.mid(start, end - start));
    };
    return QStringLiteral("sizes %1 / %2, first difference at byte %3:\n  written:  %4\n  expected: %5")
        .arg(written.size())
        .arg(expected.size())
        .arg(at)
        .arg(lineAround(written), lineAround(expected));
}

// Builds a profile whose group, package and image name are fixed, so rows vary only the name, the
// type and the steps. The default steps are one step of {500, 3}.
Profile profile(const QString &name, const QString &type = QStringLiteral("Резистор"),
                const QList<ProfileStep> &steps = {{500, 3}})
{
    Profile p;
    p.name = name;
    p.type = type;
    p.group = QStringLiteral("Паста");
    p.package = QStringLiteral("0603");
    p.imageName = QStringLiteral("resistor_0603.png");
    p.steps = steps;
    return p;
}

// Takes the profile by value, so the base fixture stays unchanged and each row can derive a
// variant inline. Captureless lambdas convert to the function pointer expected here.
Profile with(Profile p, void (*change)(Profile &))
{
    change(p);
    return p;
}

// Shared with StoreMaker, which draws built-in types from these three and starts its type lists
// with them.
const QStringList BuiltInTypes{QStringLiteral("Резистор"), QStringLiteral("Конденсатор"),
                               QStringLiteral("Диод")};

} // namespace

class ProfileDocumentWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void matchesQt_data();
    void matchesQt();
    void matchesQt_randomStoresOneAfterAnother();
    void keepsOnlyTheTextsOfTheLastWrite();
};

// Each row is a series of stores written one after the other by one writer, so the
// later ones are written from what the earlier ones left.
void ProfileDocumentWriterTest::matchesQt_data()
{
    // Each row holds a list of stores rather than one, because the output must stay right when the
    // writer starts from what a previous write left behind.
    QTest::addColumn<QList<Store>>("stores");
    QTest::addColumn<QStringList>("types");

    const Profile a = profile(QStringLiteral("0603 10 кОм"));
    const Profile b = profile(QStringLiteral("0805 1 мкФ"), QStringLiteral("Конденсатор"));
    const Profile c = profile(QStringLiteral("SOT-23"), QStringLiteral("Транзистор"), {{120, 1}, {80, 0}});

    QTest::newRow("empty store") << QList<Store>{{}} << BuiltInTypes;
    // Two writes, the first with an empty store, both with an empty type list, so "types" comes
    // out as an empty array.
    QTest::newRow("no types") << QList<Store>{{}, {a}} << QStringList();
    QTest::newRow("one profile") << QList<Store>{{a}} << BuiltInTypes;
    QTest::newRow("quotes, backslashes, slashes")
        << QList<Store>{{profile(QStringLiteral("say \"hi\" C:\\path\\to/file \\\""),
                                 QStringLiteral("\"quoted\" type"))}}
        << QStringList{QStringLiteral("\"quoted\" type"), QStringLiteral("back\\slash")};
    // The element texts are told apart by a line holding "}" at the element's indentation.
    QTest::newRow("braces and indentation inside values")
        << QList<Store>{{profile(QStringLiteral("}\n        }"), QStringLiteral("        },")),
                         profile(QStringLiteral("        }"), QStringLiteral("{[]}"))},
                        {profile(QStringLiteral("}"))}}
        << QStringList{QStringLiteral("\n    ]"), QStringLiteral("}")};
    // Mixes characters below 0x20, which JSON must escape, some with short forms such as \t, with
    // 0x7f and U+2028, which lie outside that range. Whatever Qt writes for each, the writer must
    // match.
    QTest::newRow("control characters")
        << QList<Store>{{profile(QStringLiteral("tab\tnew\nline\rret\bbs\fff") + QChar(0x01) + QChar(0x1f) +
                                 QChar(0x7f) + QChar(0x2028))}}
        << QStringList{QStringLiteral("line\nbreak")};
    // The emoji need UTF-16 surrogate pairs, while 0xD800 is a high surrogate with no partner and
    // 0xFFFF is a noncharacter. This makes the UTF-8 conversion of ill-formed text part of the
    // comparison.
    QTest::newRow("Cyrillic, emoji, lone surrogate, no-character")
        << QList<Store>{{profile(QStringLiteral("Резистор 🔥 ✅ ⚡️ é") + QChar(0xD800) +
                                     QChar(0xFFFF),
                                 QStringLiteral("Тип 🧪"))}}
        << QStringList{QStringLiteral("Тип 🧪"), QStringLiteral("Разъём")};
    // Null QStrings for name and type and an empty steps list, first alone and then beside a
    // normal profile.
    QTest::newRow("empty strings and empty steps")
        << QList<Store>{{profile(QString(), QString(), {})}, {profile(QString(), QString(), {}), a}}
        << BuiltInTypes;
    // Work and count values at the int limits check that whole numbers at both extremes are
    // written identically.
    QTest::newRow("many steps, extreme whole numbers")
        << QList<Store>{{with(profile(QStringLiteral("x"), QStringLiteral("Диод"),
                                      {{std::numeric_limits<int>::max(), 0},
                                       {std::numeric_limits<int>::min(), -1},
                                       {0, 1},
                                       {1, 2},
                                       {3600000, 999}}),
                              [](Profile &p) {
                                  p.boostEnabled = true;
                                  p.boostCount = std::numeric_limits<int>::min();
                                  p.isDefault = false;
                              })}}
        << BuiltInTypes;
    // Doubles with awkward text forms. 0.1 + 0.2 is not exactly 0.3, and 5e-324 is the smallest
    // subnormal. 9007199254740993.0 is above 2^53 and is stored as 9007199254740992. The huge
    // values sit where a number may switch to exponent notation.
    QTest::newRow("huge, tiny and inexact doubles")
        << QList<Store>{{with(a,
                              [](Profile &p) {
                                  p.padWidth = 1e300;
                                  p.padHeight = 5e-324;
                                  p.boostMultiplier = 0.1 + 0.2;
                              }),
                         with(b,
                              [](Profile &p) {
                                  p.padWidth = -1e-300;
                                  p.padHeight = 9007199254740993.0;
                                  p.boostMultiplier = 1e16;
                              }),
                         with(c,
                              [](Profile &p) {
                                  p.padWidth = 2.0;
                                  p.padHeight = 0.5;
                                  p.boostMultiplier = -123456.789;
                              })}}
        << BuiltInTypes;
    // -0.0 == 0.0 is true, yet the two may be written differently. Alternating them checks that
    // text kept from the previous write is not reused just because the values compare equal.
    const Profile zero = with(a, [](Profile &p) { p.padWidth = 0.0; });
    const Profile negativeZero = with(a, [](Profile &p) {
        p.padWidth = -0.0;
        p.boostMultiplier = -0.0;
    });
    QTest::newRow("negative zero after zero and back")
        << QList<Store>{{zero}, {negativeZero}, {zero}, {negativeZero, zero}} << BuiltInTypes;
    // NaN differs from itself under ==, and infinities have no JSON form, so these fields come out
    // as null. Repeating the same profile checks reuse where equality cannot hold.
    const Profile notANumber = with(a, [](Profile &p) {
        p.padWidth = std::numeric_limits<double>::quiet_NaN();
        p.padHeight = std::numeric_limits<double>::infinity();
        p.boostMultiplier = -std::numeric_limits<double>::infinity();
    });
    QTest::newRow("NaN and infinity, written as null")
        << QList<Store>{{notANumber}, {notANumber, notANumber}, {a}} << BuiltInTypes;
    // The same profile appears several times, and the number of copies changes between writes.
    QTest::newRow("duplicates") << QList<Store>{{a, a}, {a}, {a, a, a}, {a, b, a}} << BuiltInTypes;
    // Each later store changes one field of b or c, including emptying c's steps, while the
    // neighbouring profiles stay equal.
    QTest::newRow("after an edit")
        << QList<Store>{{a, b, c},
                        {a, with(b, [](Profile &p) { p.steps[0].work = 501; }), c},
                        {a, with(b, [](Profile &p) { p.name += QStringLiteral(" (2)"); }), c},
                        {a, b, with(c, [](Profile &p) { p.steps.clear(); })}}
        << BuiltInTypes;
    // Removes profiles down to an empty store, then grows again from nothing.
    QTest::newRow("after a removal") << QList<Store>{{a, b, c}, {a, c}, {c}, {}, {a}} << BuiltInTypes;
    QTest::newRow("after a reorder") << QList<Store>{{a, b, c}, {c, b, a}, {b, c, a}} << BuiltInTypes;
    // Identical stores in a row with a type that needs escaping. Only the type list changes,
    // through the alternating length below.
    QTest::newRow("only the types change")
        << QList<Store>{{a, b}, {a, b}, {a, b}} << QStringList{QStringLiteral("Тип \"🧪\"\\")};
}

void ProfileDocumentWriterTest::matchesQt()
{
    QFETCH(const QList<Store>, stores);
    QFETCH(const QStringList, types);

    ProfileDocumentWriter writer;
    // One writer serves the whole row, so each write starts from what the earlier ones kept.
    for (qsizetype i = 0; i < stores.size(); ++i) {
        // The type list changes along with the store where the row has several.
        const QStringList typesNow = types.mid(0, types.size() - (i % 2));
        const QString diff =
            difference(writer.write(stores.at(i), typesNow), qtDocument(stores.at(i), typesNow));
        // The index of the store in the row identifies which write failed.
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("store %1: %2").arg(i).arg(diff)));
    }
}

namespace {

// Small stores changed a little at a time, as the panel changes them, with values
// drawn from the kinds that JSON writes in more than one way.
class StoreMaker
{
public:
    // A fixed seed makes every run draw the same series, so a failure reported with its seed can
    // be replayed.
    explicit StoreMaker(quint32 seed) : m_random(seed) {}

    // Joins zero to five pieces, so empty strings occur. The pieces mix plain ASCII, characters
    // JSON must escape, multi-byte UTF-8, control characters, a lone high surrogate and U+FFFF.
    QString text()
    {
        static const QStringList pieces{
            QStringLiteral("a"),    QStringLiteral("Я"),  QStringLiteral("0603"), QStringLiteral(" "),
            QStringLiteral("\""),   QStringLiteral("\\"), QStringLiteral("/"),    QStringLiteral("\n"),
            QStringLiteral("\t"),   QStringLiteral("🔥"),  QStringLiteral("é"),    QStringLiteral("✅"),
            QString(QChar(0x01)),   QString(QChar(0x1f)), QString(QChar(0x7f)),   QString(QChar(0xD83D)),
            QString(QChar(0xFFFF)),
        };
        QString result;
        for (int n = int(pick(6)); n > 0; --n)
            result += pieces.at(pick(pieces.size()));
        return result;
    }

    // Picks one of three kinds with equal chance. It returns a listed value with awkward output
    // (including -0.0 and 1e21), a whole number from -1000 to 999, or a random fraction scaled by
    // a power of ten.
    double number()
    {
        static const double special[] = {0.0,  -0.0, 0.1 + 0.2, 1e300, -1e-300, 5e-324,     1.5,   2.0,
                                         1e16, 1e21, 0.5,       -7.25, 1e-7,    123456.789, 1e100, 9e15};
        switch (pick(3)) {
        case 0:
            return special[pick(std::size(special))];
        case 1:
            return double(int(pick(2000)) - 1000);
        default:
            // generateDouble lies in [0, 1), so the factor lies in [-0.5, 0.5) and is scaled by
            // 10^k with k from -20 to 19.
            return (m_random.generateDouble() - 0.5) * std::pow(10.0, double(int(pick(40)) - 20));
        }
    }

    int whole()
    {
        static const int special[] = {0, 1, -1, std::numeric_limits<int>::max(),
                                      std::numeric_limits<int>::min()};
        // One draw in four takes a listed value such as INT_MIN. Otherwise the range is -100 to
        // 3999899.
        return pick(4) == 0 ? special[pick(std::size(special))] : int(pick(4000000)) - 100;
    }

    // Draws every field, including zero to four steps, so a fresh profile almost never equals an
    // existing one.
    Profile profile()
    {
        Profile p;
        p.name = text();
        p.type = pick(3) == 0 ? text() : BuiltInTypes.at(pick(BuiltInTypes.size()));
        p.group = pick(2) == 0 ? QStringLiteral("Паста") : QStringLiteral("Флюс");
        p.package = text();
        p.imageName = text();
        p.isDefault = pick(2) == 0;
        p.boostEnabled = pick(2) == 0;
        p.boostCount = whole();
        p.boostMultiplier = number();
        p.padWidth = number();
        p.padHeight = number();
        for (int n = int(pick(5)); n > 0; --n)
            p.steps.append({whole(), whole()});
        return p;
    }

    // Changes a single field, so the rest of the profile keeps the text the writer already has.
    // With no steps, the step case changes nothing.
    void edit(Profile &p)
    {
        switch (pick(6)) {
        case 0:
            p.name = text();
            break;
        case 1:
            p.type = text();
            break;
        case 2:
            p.padWidth = number();
            break;
        case 3:
            p.boostMultiplier = number();
            break;
        case 4:
            if (!p.steps.isEmpty())
                p.steps[pick(p.steps.size())].work = whole();
            break;
        default:
            p.isDefault = !p.isDefault;
            break;
        }
    }

    // One change of the kinds the store makes: an edit, an addition, a removal,
    // a copy, a new order, or everything at once.
    void change(Store &store)
    {
        // Edits take two of the seven cases, so they come twice as often as each other change.
        // Insert positions are drawn from size + 1 values so the end is reachable, and copies of
        // existing profiles create duplicates.
        const qsizetype size = store.size();
        switch (pick(7)) {
        case 0:
        case 1:
            if (size > 0)
                edit(store[pick(size)]);
            break;
        case 2:
            store.insert(pick(size + 1), profile());
            break;
        case 3:
            if (size > 0)
                store.removeAt(pick(size));
            break;
        case 4:
            if (size > 0)
                store.insert(pick(size + 1), store.at(pick(size)));
            break;
        case 5:
            // QRandomGenerator meets the standard uniform random bit generator requirements, so it
            // drives std::shuffle directly and keeps the order reproducible.
            std::shuffle(store.begin(), store.end(), m_random);
            break;
        default:
            // Only one time in four does the last case replace the whole store, with up to
            // nineteen new profiles.
            if (pick(4) == 0) {
                store.clear();
                for (int n = int(pick(20)); n > 0; --n)
                    store.append(profile());
            }
            break;
        }
    }

    // Starts from the built-in types and inserts up to two random texts at random places, so
    // custom types can precede or split the built-in ones.
    QStringList types()
    {
        QStringList result = BuiltInTypes;
        for (int n = int(pick(3)); n > 0; --n)
            result.insert(pick(result.size() + 1), text());
        return result;
    }

private:
    // Returns a value uniform in [0, count). Every caller passes at least 1: picks based on the
    // size are guarded by size > 0 or use size + 1.
    qsizetype pick(qsizetype count) { return qsizetype(m_random.bounded(quint64(count))); }

    QRandomGenerator m_random;
};

} // namespace

// Makes four hundred writes through one writer. Before write w the store gets w % 3 + 1 changes,
// so write 5 gets three, and a new type list is drawn each time.
void ProfileDocumentWriterTest::matchesQt_randomStoresOneAfterAnother()
{
    constexpr quint32 Seed = 20261212;
    StoreMaker maker(Seed);
    ProfileDocumentWriter writer;
    Store store;
    for (int write = 0; write < 400; ++write) {
        for (int n = write % 3; n >= 0; --n)
            maker.change(store);
        const QStringList types = maker.types();
        const QString diff = difference(writer.write(store, types), qtDocument(store, types));
        // The seed, the write number and the store size are enough to replay the failing write.
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("seed %1, write %2 (%3 profiles): %4")
                                                .arg(Seed)
                                                .arg(write)
                                                .arg(store.size())
                                                .arg(diff)));
    }
}

// The texts of profiles that left the store are dropped, so the writer holds no
// more than the store it writes.
void ProfileDocumentWriterTest::keepsOnlyTheTextsOfTheLastWrite()
{
    // Fifty profiles with distinct names give fifty distinct texts.
    Store store;
    for (int i = 0; i < 50; ++i)
        store.append(profile(QStringLiteral("R%1").arg(i)));
    ProfileDocumentWriter writer;
    writer.write(store, BuiltInTypes);
    QCOMPARE(writer.keptTexts(), 50);

    // Holds R3 twice, R7 and a new profile. The texts of the other 48 old profiles must go, and
    // one is added for the new profile.
    const Store fewer{store.at(3), store.at(7), store.at(3), profile(QStringLiteral("new"))};
    writer.write(fewer, BuiltInTypes);
    QCOMPARE(writer.keptTexts(), 3); // the copy of R3 shares its text

    // An empty store leaves nothing kept.
    writer.write({}, BuiltInTypes);
    QCOMPARE(writer.keptTexts(), 0);
}

RUZIRO_TEST_MAIN(ProfileDocumentWriterTest)
#include "tst_profiledocumentwriter.moc"
