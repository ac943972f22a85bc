#pragma once

#include "profiles/profile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

#include <cmath>

// Writes the profile file's document:
//   {"profiles": [<every profile's toJson()>], "types": [<the types>]}
// byte for byte as QJsonDocument::toJson(QJsonDocument::Indented) writes it, but
// without converting every profile again on every save. Each profile's text in
// the document is kept from the write before; a save after one edit converts that
// one profile and copies the texts of all the others into the frame Qt writes
// around them.
//
// Only the profiles of the last write are kept, so the memory it holds follows the
// store's size.
class ProfileDocumentWriter
{
public:
    QByteArray write(const QList<Profile> &profiles, const QStringList &types);

    // Distinct profiles whose text is kept (at most those of the last write).
    qsizetype keptTexts() const { return m_texts.size(); }

private:
    // Profiles that compare equal write the same text: strings compare code unit
    // by code unit, numbers by value. The one value with two spellings is zero
    // (-0.0 == 0.0); Qt writes both as 0 today, and comparing the signs as well
    // keeps that from mattering if it ever writes "-0". A NaN (written as null)
    // equals nothing, so a profile holding one is simply converted every time.
    struct Key
    {
        Profile profile;

        friend bool operator==(const Key &a, const Key &b)
        {
            const Profile &p = a.profile;
            const Profile &q = b.profile;
            return p == q && std::signbit(p.padWidth) == std::signbit(q.padWidth) &&
                   std::signbit(p.padHeight) == std::signbit(q.padHeight) &&
                   std::signbit(p.boostMultiplier) == std::signbit(q.boostMultiplier);
        }
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.profile.name, key.profile.type, key.profile.group);
        }
    };
    struct Text
    {
        QByteArray bytes;
        quint64 write = 0; // the last write that used it
    };

    static QByteArray wholeDocument(const QList<Profile> &profiles, const QStringList &types);

    QHash<Key, Text> m_texts;
    quint64 m_writes = 0;
};
