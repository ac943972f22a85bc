#include "profiles/profiledocumentwriter.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

// Qt writes a document whose first key is "profiles" as this opening, the
// elements of that array (each indented by eight spaces, ",\n" between them) and
// this close of the array; an empty array as the last line.
const QByteArray OpenProfiles = "{\n    \"profiles\": [\n";
const QByteArray CloseProfiles = "\n    ]";
const QByteArray EmptyProfiles = "{\n    \"profiles\": [\n    ]";
// An element of the array ends with a line holding "}" after this indentation.
// Every line inside an element is indented further, and strings are written
// escaped (no line break inside a value), so no other line looks like it.
const QByteArray ElementIndent = "\n        ";

QByteArray documentOf(const QJsonArray &profiles, const QStringList &types)
{
    const QJsonObject root{
        {QLatin1String("profiles"), profiles},
        {QLatin1String("types"), QJsonArray::fromStringList(types)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The end (past the "}") of the element that starts at `from`, or -1. Looks at
// every "}" rather than searching for the whole line: far fewer places to check
// in a document that is mostly indentation.
qsizetype elementEnd(QByteArrayView bytes, qsizetype from)
{
    for (qsizetype at = bytes.indexOf('}', from); at >= 0; at = bytes.indexOf('}', at + 1)) {
        const qsizetype lineStart = at - ElementIndent.size();
        if (lineStart >= from && bytes.sliced(lineStart, ElementIndent.size()) == ElementIndent)
            return at + 1;
    }
    return -1;
}

// The text of each profile as an element of the "profiles" array: Qt writes a
// document holding just that array, the element texts are cut out of it. A
// value's text depends only on the value and its depth, and the depth here is the
// one in the profile file. Nothing when the document is not laid out as expected.
std::optional<QList<QByteArray>> elementTexts(const QList<Profile> &profiles)
{
    QJsonArray array;
    for (const Profile &profile : profiles)
        array.append(profile.toJson());
    const QByteArray document =
        QJsonDocument(QJsonObject{{QLatin1String("profiles"), array}}).toJson(QJsonDocument::Indented);
    if (!document.startsWith(OpenProfiles))
        return std::nullopt;

    QList<QByteArray> texts;
    texts.reserve(profiles.size());
    const QByteArrayView bytes(document);
    qsizetype start = OpenProfiles.size();
    while (texts.size() < profiles.size()) {
        const qsizetype after = elementEnd(bytes, start);
        if (after < 0)
            return std::nullopt;
        texts.append(bytes.sliced(start, after - start).toByteArray());
        const bool last = texts.size() == profiles.size();
        const QByteArrayView separator = last ? QByteArrayView(CloseProfiles) : QByteArrayView(",\n");
        if (!bytes.sliced(after).startsWith(separator))
            return std::nullopt;
        start = after + separator.size();
    }
    return texts;
}

} // namespace

QByteArray ProfileDocumentWriter::write(const QList<Profile> &profiles, const QStringList &types)
{
    // Qt writes the frame: the opening, the type list and the close.
    const QByteArray frame = documentOf(QJsonArray(), types);
    if (profiles.isEmpty() || !frame.startsWith(EmptyProfiles)) {
        m_texts.clear();
        return profiles.isEmpty() ? frame : wholeDocument(profiles, types);
    }

    // The kept texts first; the profiles without one are converted together.
    const quint64 current = ++m_writes;
    qsizetype used = 0; // distinct kept texts this write takes
    QList<QByteArray> texts(profiles.size());
    QList<qsizetype> missing;
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        const auto found = m_texts.find(Key{profiles.at(i)});
        if (found == m_texts.end()) {
            missing.append(i);
            continue;
        }
        if (found->write != current) {
            found->write = current;
            ++used;
        }
        texts[i] = found->bytes;
    }
    if (!missing.isEmpty()) {
        QList<Profile> fresh;
        fresh.reserve(missing.size());
        for (const qsizetype i : std::as_const(missing))
            fresh.append(profiles.at(i));
        const std::optional<QList<QByteArray>> freshTexts = elementTexts(fresh);
        if (!freshTexts) {
            m_texts.clear();
            return wholeDocument(profiles, types);
        }
        const qsizetype before = m_texts.size();
        m_texts.reserve(before + missing.size());
        for (qsizetype n = 0; n < missing.size(); ++n) {
            texts[missing.at(n)] = freshTexts->at(n);
            m_texts.insert(Key{fresh.at(n)}, Text{freshTexts->at(n), current});
        }
        used += m_texts.size() - before;
    }
    // Profiles that left the store take their texts with them.
    if (m_texts.size() > used)
        m_texts.removeIf(
            [current](const QHash<Key, Text>::iterator &entry) { return entry->write != current; });

    qsizetype size = frame.size() + CloseProfiles.size();
    for (const QByteArray &text : std::as_const(texts))
        size += text.size() + 2;
    QByteArray bytes;
    bytes.reserve(size);
    bytes += OpenProfiles;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            bytes += ",\n";
        bytes += texts.at(i);
    }
    bytes += CloseProfiles;
    bytes += QByteArrayView(frame).sliced(EmptyProfiles.size());
    return bytes;
}

// Qt's own writing of the whole document, for a layout this writer does not know.
QByteArray ProfileDocumentWriter::wholeDocument(const QList<Profile> &profiles, const QStringList &types)
{
    QJsonArray array;
    for (const Profile &profile : profiles)
        array.append(profile.toJson());
    return documentOf(array, types);
}
