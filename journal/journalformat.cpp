/*
 * Writes and reads the journal's day files: appendLine puts a fixed-width time, the port and the
 * escaped text into a byte buffer, unescape reverses the escaping, and fileName and dateOfFileName
 * map a date to a name and back.
 */
#include "journal/journalformat.h"

#include <QRegularExpression>

namespace JournalFormat {

namespace {

// Writes exactly width zero-padded digits from the right; the buffer holds three, so width is 2 or
// 3. E.g. 7 with width 3 gives "007".
void appendDigits(QByteArray &out, int value, int width)
{
    char digits[3];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(digits, width);
}

} // namespace

void appendLine(QByteArray &out, int msecsOfDay, QStringView port, QStringView text)
{
    // Clamped to one day so the hour stays two digits; e.g. 3723004 ms gives 01:02:03.004.
    const int ms = qBound(0, msecsOfDay, 24 * 3600 * 1000 - 1);
    appendDigits(out, ms / 3600000, 2);
    out.append(':');
    appendDigits(out, ms / 60000 % 60, 2);
    out.append(':');
    appendDigits(out, ms / 1000 % 60, 2);
    out.append('.');
    appendDigits(out, ms % 1000, 3);
    out.append('\t');
    out.append(port.toUtf8());
    out.append('\t');

    // Most lines need no escape: then the text goes in as it is.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const char *escape = c == u'\\' ? "\\\\" : c == u'\r' ? "\\r" : c == u'\n' ? "\\n" : nullptr;
        if (!escape)
            continue;
        out.append(text.mid(start, i - start).toUtf8());
        out.append(escape, 2);
        start = i + 1;
    }
    out.append(text.mid(start).toUtf8());
    out.append('\n');
}

QString unescape(QStringView escaped)
{
    QString text;
    text.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        // A backslash at the very end stays as it is.
        if (c != u'\\' || i + 1 == escaped.size()) {
            text += c;
            continue;
        }
        const QChar next = escaped.at(++i);
        // Any other escaped character stands for itself.
        text += next == u'r' ? QChar(u'\r') : next == u'n' ? QChar(u'\n') : next;
    }
    return text;
}

QString fileName(QDate date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

QDate dateOfFileName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})\\.log$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return {};
    // A well-shaped name of no real day gives an invalid QDate.
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

} // namespace JournalFormat
