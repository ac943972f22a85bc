/*
 * Implements PinHash. derive() makes a salted PBKDF2-HMAC-SHA256 key, and toString() and parse()
 * convert it to and from four '$'-separated fields. matches() derives again with the stored salt
 * and count, then compares through equalInConstantTime. parse() accepts only the known algorithm
 * name, a count within range, and base64 that decodes without error to exactly SaltBytes and
 * KeyBytes.
 */
#include "supervisor/pinhash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QString Algorithm = QStringLiteral("pbkdf2-sha256");
const QChar Separator = QLatin1Char('$');

// A 16-byte salt is 24 base64 characters. Text that decodes to 15 bytes, or that contains a bad
// character, gives nothing.
std::optional<QByteArray> strictBase64(const QString &text, int bytes)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != bytes)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

QByteArray pbkdf2Sha256(const QByteArray &secret, const QByteArray &salt, int iterations, int keyBytes)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret, salt, iterations,
                                              quint64(keyBytes));
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // ORs the XOR of every byte pair, so the loop always runs to the end; only a length mismatch
    // returns early.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

PinHash PinHash::derive(const QString &pin, int iterations)
{
    PinHash hash;
    hash.algorithm = Algorithm;
    hash.iterations = iterations;
    hash.salt.resize(SaltBytes);
    QRandomGenerator::system()->generate(hash.salt.begin(), hash.salt.end());
    hash.key = pbkdf2Sha256(pin.toUtf8(), hash.salt, iterations, KeyBytes);
    return hash;
}

std::optional<PinHash> PinHash::parse(const QString &stored)
{
    // Surrounding whitespace is tolerated. An extra '$' gives five parts, and the value is
    // refused.
    const QStringList parts = stored.trimmed().split(Separator);
    if (parts.size() != 4 || parts.at(0) != Algorithm)
        return std::nullopt;
    bool numeric = false;
    // Read as a long long before the range test, so a huge number fails that test instead of
    // wrapping in an int.
    const qlonglong iterations = parts.at(1).toLongLong(&numeric);
    if (!numeric || iterations < MinimumIterations || iterations > MaximumIterations)
        return std::nullopt;
    const auto salt = strictBase64(parts.at(2), SaltBytes);
    const auto key = strictBase64(parts.at(3), KeyBytes);
    if (!salt || !key)
        return std::nullopt;
    return PinHash{Algorithm, int(iterations), *salt, *key};
}

QString PinHash::toString() const
{
    return QStringList{algorithm, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(key.toBase64())}
        .join(Separator);
}

bool PinHash::matches(const QString &pin) const
{
    // The fields are checked again because a PinHash can be built directly; an absurd count never
    // reaches the derivation.
    if (algorithm != Algorithm || iterations < MinimumIterations || iterations > MaximumIterations)
        return false;
    return equalInConstantTime(pbkdf2Sha256(pin.toUtf8(), salt, iterations, KeyBytes), key);
}
