#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A PIN as it is kept: never the PIN, but a key derived from it with
// PBKDF2-HMAC-SHA256 and a random salt, stored as one text value that names the
// algorithm and the iteration count beside the salt and the key, so the count
// can be raised later without losing the PINs already set:
//   pbkdf2-sha256$200000$<salt, base64>$<key, base64>
struct PinHash
{
    // Qt derives about half a million HMAC-SHA256 blocks a second on a desk PC, so
    // checking a PIN takes a few tenths of a second: barely noticed at the lock,
    // while each guess of an offline search costs as much.
    static constexpr int DefaultIterations = 200000;
    // Counts a stored value may name: below is no protection, above would freeze
    // the panel for minutes at each PIN.
    static constexpr int MinimumIterations = 1000;
    static constexpr int MaximumIterations = 10000000;
    static constexpr int SaltBytes = 16;
    static constexpr int KeyBytes = 32;

    QString algorithm;
    int iterations = 0;
    QByteArray salt;
    QByteArray key;

    // A new hash of `pin` with a fresh salt from the system's random source.
    static PinHash derive(const QString &pin, int iterations = DefaultIterations);
    // The stored value read back; nothing for a damaged value, an unknown
    // algorithm or an absurd count.
    static std::optional<PinHash> parse(const QString &stored);

    QString toString() const;
    // Derives again with the stored salt and count and compares in constant time.
    bool matches(const QString &pin) const;
};

// PBKDF2-HMAC-SHA256 of the PIN's UTF-8 bytes.
QByteArray pbkdf2Sha256(const QByteArray &secret, const QByteArray &salt, int iterations, int keyBytes);
// Equal lengths and equal bytes, in a time that does not depend on where they differ.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b);
