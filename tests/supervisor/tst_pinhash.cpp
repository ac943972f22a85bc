// The supervisor PIN as it is kept: the derivation against published vectors, the
// stored text and what of it is refused, and the rules of a new PIN.
#include "common/testmain.h"
#include "supervisor/pinhash.h"
#include "supervisor/pinrules.h"
#include "supervisor/supervisortexts.h"

namespace {
constexpr int FewIterations = 1000; // the smallest count a stored value may name

QString storedWith(const QString &algorithm, const QString &iterations, const QByteArray &salt,
                   const QByteArray &key)
{
    return QStringList{algorithm, iterations, QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(key.toBase64())}
        .join(QLatin1Char('$'));
}
} // namespace

class PinHashTest : public QObject
{
    Q_OBJECT

private slots:
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256 test vectors.
    void derivation_matchesPublishedVectors_data()
    {
        // Each row gives the raw password and salt bytes, a count, and the expected derived key as
        // lowercase hex. QByteArray::toHex on the result yields lowercase hex, so the two can be
        // compared as text.
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("keyHex");
        QTest::newRow("passwd, salt, 1")
            << QByteArray("passwd") << QByteArray("salt") << 1
            << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20d"
                          "acbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041"
                          "d3a19783");
        QTest::newRow("Password, NaCl, 80000")
            << QByteArray("Password") << QByteArray("NaCl") << 80000
            << QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549a"
                          "db841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    }
    // The fourth argument asks for 64 bytes of output, which is 128 hex characters, the length of
    // each expected key above.
    void derivation_matchesPublishedVectors()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, keyHex);
        QCOMPARE(pbkdf2Sha256(password, salt, iterations, 64).toHex(), keyHex);
    }

    void stored_roundTripsAndChecksThePin()
    {
        // A fresh derivation with the smallest accepted count, stored and parsed back to check
        // that the text format and the PIN check agree.
        const PinHash hash = PinHash::derive(QStringLiteral("480213"), FewIterations);
        const QString stored = hash.toString();
        QVERIFY2(stored.startsWith(QStringLiteral("pbkdf2-sha256$1000$")), qPrintable(stored));
        // Only the salt and key are stored, so the PIN's digits must not appear anywhere in the
        // text.
        QVERIFY(!stored.contains(QStringLiteral("480213")));
        QCOMPARE(hash.salt.size(), PinHash::SaltBytes);

        // parse returns an empty optional on any refusal, which is why QVERIFY(back) is the
        // acceptance check.
        const std::optional<PinHash> back = PinHash::parse(stored);
        QVERIFY(back);
        // Re-serialising the parsed value must reproduce the same text, so no field is lost or
        // reformatted on the way through.
        QCOMPARE(back->toString(), stored);
        QVERIFY(back->matches(QStringLiteral("480213")));
        QVERIFY(!back->matches(QStringLiteral("480214")));
        // A longer entry that starts with the right PIN must still fail, so the check compares
        // whole derived keys and not a prefix.
        QVERIFY(!back->matches(QStringLiteral("4802130")));
        QVERIFY(!back->matches(QString()));

        // Each PIN set gets its own salt: the same PIN is stored differently.
        const PinHash again = PinHash::derive(QStringLiteral("480213"), FewIterations);
        QVERIFY(again.salt != hash.salt);
        QVERIFY(again.key != hash.key);
    }

    // The salt and key have valid lengths and content, so each row breaks exactly one part of the
    // stored text.
    void stored_damagedOrUnknownIsRefused_data()
    {
        const QByteArray salt(PinHash::SaltBytes, 's');
        const QByteArray key(PinHash::KeyBytes, 'k');
        const QString sha = QStringLiteral("pbkdf2-sha256");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString();
        QTest::newRow("not the format") << QStringLiteral("123456");
        // section(…, 0, 2) keeps the first three '$' fields (algorithm, count and salt) and drops
        // the key.
        QTest::newRow("part missing") << storedWith(sha, "1000", salt, key).section(QLatin1Char('$'), 0, 2);
        QTest::newRow("part too many") << storedWith(sha, "1000", salt, key) + QStringLiteral("$x");
        QTest::newRow("unknown algorithm") << storedWith(QStringLiteral("pbkdf2-sha1"), "1000", salt, key);
        QTest::newRow("no count") << storedWith(sha, "", salt, key);
        QTest::newRow("count not a number") << storedWith(sha, "many", salt, key);
        QTest::newRow("count zero") << storedWith(sha, "0", salt, key);
        QTest::newRow("count negative") << storedWith(sha, "-200000", salt, key);
        QTest::newRow("count too small") << storedWith(sha, "999", salt, key);
        // 10000001 must be refused, so the upper bound on the count is below it.
        QTest::newRow("count freezes the panel") << storedWith(sha, "10000001", salt, key);
        QTest::newRow("count past 64 bits") << storedWith(sha, "99999999999999999999999", salt, key);
        // The prefix "pbkdf2-sha256$1000$" is 19 characters long, so indices 20 and 21 are the
        // second and third characters of the salt's base64. '!' is not a base64 character.
        QTest::newRow("salt not base64") << storedWith(sha, "1000", salt, key).replace(20, 2, "!!");
        QTest::newRow("salt short") << storedWith(sha, "1000", salt.left(8), key);
        QTest::newRow("key short") << storedWith(sha, "1000", salt, key.left(31));
        QTest::newRow("key long") << storedWith(sha, "1000", salt, key + "k");
    }
    void stored_damagedOrUnknownIsRefused()
    {
        QFETCH(QString, stored);
        QVERIFY(!PinHash::parse(stored));
    }

    // The minimum, default and maximum counts must each parse and report the same count back, so
    // all three bounds are inclusive.
    void stored_limitsOfTheCountAreAccepted()
    {
        const QByteArray salt(PinHash::SaltBytes, 's');
        const QByteArray key(PinHash::KeyBytes, 'k');
        for (const int count :
             {PinHash::MinimumIterations, PinHash::DefaultIterations, PinHash::MaximumIterations}) {
            const auto hash = PinHash::parse(
                storedWith(QStringLiteral("pbkdf2-sha256"), QString::number(count), salt, key));
            QVERIFY(hash);
            QCOMPARE(hash->iterations, count);
        }
    }

    // The expected result is plain byte equality. The "prefix" row shows that inputs of different
    // lengths are unequal, and "both empty" shows that two empty inputs are equal.
    void constantTimeComparison_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << QByteArray("\x01\x02\x03", 3) << QByteArray("\x01\x02\x03", 3) << true;
        QTest::newRow("last byte differs") << QByteArray("abc") << QByteArray("abd") << false;
        QTest::newRow("first byte differs") << QByteArray("abc") << QByteArray("bbc") << false;
        QTest::newRow("prefix") << QByteArray("ab") << QByteArray("abc") << false;
        QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
    }
    void constantTimeComparison()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        QCOMPARE(equalInConstantTime(a, b), equal);
    }

    // An empty string as the expected problem means the PIN is accepted, so only 6 to 12 ASCII
    // digits that match the repeat pass.
    void newPinRules_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("problem");
        QTest::newRow("six digits") << "012345"
                                    << "012345" << QString();
        QTest::newRow("twelve digits") << "123456789012"
                                       << "123456789012" << QString();
        QTest::newRow("five digits") << "12345"
                                     << "12345" << SupervisorTexts::PinTooShort;
        QTest::newRow("empty") << ""
                               << "" << SupervisorTexts::PinTooShort;
        QTest::newRow("thirteen digits") << "1234567890123"
                                         << "1234567890123" << SupervisorTexts::PinTooLong;
        QTest::newRow("letter") << "12a456"
                                << "12a456" << SupervisorTexts::PinNotDigits;
        QTest::newRow("space") << "123 456"
                               << "123 456" << SupervisorTexts::PinNotDigits;
        // "1a" is both too short and not digits, and it reports PinNotDigits, so the digit check
        // comes before the length check.
        QTest::newRow("short with a letter") << "1a"
                                             << "1a" << SupervisorTexts::PinNotDigits;
        // Digits from another script and full-width digits are refused, so only the ASCII digits
        // 0–9 count.
        QTest::newRow("other script's digits") << "١٢٣٤٥٦"
                                               << "١٢٣٤٥٦" << SupervisorTexts::PinNotDigits;
        QTest::newRow("full-width digits") << "１２３４５６"
                                           << "１２３４５６" << SupervisorTexts::PinNotDigits;
        QTest::newRow("entries differ") << "123456"
                                        << "123465" << SupervisorTexts::PinsDiffer;
        // The repeat is valid on its own but shorter than the first entry, so the two are compared
        // as whole strings.
        QTest::newRow("repeat cut short") << "123456"
                                          << "12345" << SupervisorTexts::PinsDiffer;
    }
    void newPinRules()
    {
        QFETCH(QString, pin);
        QFETCH(QString, repeated);
        QFETCH(QString, problem);
        QCOMPARE(newPinProblem(pin, repeated), problem);
    }
};

RUZIRO_TEST_MAIN(PinHashTest)
#include "tst_pinhash.moc"
