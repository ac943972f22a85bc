/*
 * Reads and writes the run journal as semicolon-separated UTF-8 text, one row per run. formatRow
 * and the field helpers turn a RunRecord into a row, and append adds one row at the file's end,
 * writing the header first when the file is empty; fileBytes and writeFile produce whole files
 * instead. On reading, read maps the file and hands its bytes to parse, which cuts them row by row
 * with cutRow and builds records with recordFrom, passing over blank lines and header rows and
 * counting the rows it cannot read as skipped. Column order, columnNames, formatRow and recordFrom
 * must agree, since a row is read back by position alone.
 */
#include "runs/runcsv.h"

#include "profiles/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstring>
#include <vector>

namespace RunCsv {

namespace {

// Written once at the top of a new file; parse steps over it when the bytes start with it.
const QByteArray Bom("\xEF\xBB\xBF");
const QByteArray LineBreak("\r\n");
// Fills both counter columns when cycles and work time are not known; recordFrom reads it back as
// no value.
const QByteArray Unknown = QByteArrayLiteral("—");

// Position of each field in a row: formatRow writes them in this order and recordFrom indexes by
// it, so a new column must go in both places and in columnNames.
enum Column
{
    StartColumn,
    EndColumn,
    StartKindColumn,
    EndKindColumn,
    ModeColumn,
    PortColumn,
    DeviceIdColumn,
    ProfileColumn,
    TypeColumn,
    GroupColumn,
    WorkColumn,
    RepeatColumn,
    BoostWorkColumn,
    BoostRepeatColumn,
    CyclesColumn,
    WorkTimeColumn,
};

// A spreadsheet runs a cell that starts with one of these as a formula (a tab or
// a line break in front of one does the same in some of them).
bool needsFormulaGuard(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Only the first character counts: "-5" is guarded, "a=b" is not.
    switch (text.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    case '\'':
        return true;
    default:
        return false;
    }
}

QByteArray quoted(const QByteArray &field)
{
    // A field with no separator, quote or line break is written bare; otherwise it is enclosed in
    // quotes with each quote doubled, so a"b becomes "a""b", which cutRow undoes.
    if (field.indexOf(';') < 0 && field.indexOf('"') < 0 && field.indexOf('\r') < 0 &&
        field.indexOf('\n') < 0)
        return field;
    QByteArray out;
    out.reserve(field.size() + 2);
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

QByteArray textField(const QString &text)
{
    // A guarded text gets a leading apostrophe, so one that already starts with an apostrophe gets
    // a second, and the reader's single strip gives it back: 'x is written ''x and read as 'x.
    return quoted((needsFormulaGuard(text) ? QLatin1Char('\'') + text : text).toUtf8());
}

QByteArray numberField(qint64 value)
{
    return QByteArray::number(value);
}

QString readText(const QByteArray &field)
{
    QString text = QString::fromUtf8(field);
    // Undoes textField's guard; at most one apostrophe is removed.
    if (text.startsWith(QLatin1Char('\'')))
        text.remove(0, 1);
    return text;
}

std::optional<qint64> readCount(const QByteArray &field)
{
    bool ok = false;
    const qint64 value = field.toLongLong(&ok);
    // toLongLong accepts a leading plus sign, which formatRow never writes, so it is refused here
    // along with negatives and anything that does not parse.
    if (!ok || value < 0 || field.startsWith('+'))
        return std::nullopt;
    return value;
}

// Work and repeat values: what the device holds fits a signed 32-bit integer.
std::optional<int> readSetting(const QByteArray &field)
{
    const std::optional<qint64> value = readCount(field);
    // A value above the int range makes the whole row unreadable rather than being cut down.
    if (!value || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

// Reads exactly `count` decimal digits at p; any other character gives -1, which then makes the
// date, time or offset invalid.
int digits(const char *p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

QDateTime readDateTime(const QByteArray &field)
{
    // Only the form the panel writes: a date-time that names its offset, so that
    // the row keeps the day it was written on wherever it is read.
    if (field.size() < 20 || field.at(10) != 'T')
        return {};
    // The panel's own form, read by hand: the general parser would cost most of
    // the time of reading a long journal.
    const char *p = field.constData();
    // Fixed positions of the panel's form: dashes at 4 and 7, the 'T' at 10, colons at 13 and 16,
    // the offset's sign at 19 and its colon at 22, 25 bytes in all.
    if (field.size() == 25 && p[4] == '-' && p[7] == '-' && p[13] == ':' && p[16] == ':' &&
        (p[19] == '+' || p[19] == '-') && p[22] == ':') {
        const QDate date(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2));
        const QTime time(digits(p + 11, 2), digits(p + 14, 2), digits(p + 17, 2));
        const int hours = digits(p + 20, 2);
        const int minutes = digits(p + 23, 2);
        if (!date.isValid() || !time.isValid() || hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
            return {};
        // The sign applies to the whole offset: "+05:30" gives 5·3600 + 30·60 = 19800 seconds,
        // "-05:30" gives -19800.
        const int offset = (hours * 3600 + minutes * 60) * (p[19] == '-' ? -1 : 1);
        return QDateTime(date, time, Qt::OffsetFromUTC, offset);
    }
    // Any other ISO form is still accepted if it names an offset or UTC; one with neither comes
    // back as local time and is refused, as its day would depend on where it is read.
    const QDateTime value = QDateTime::fromString(QString::fromLatin1(field), Qt::ISODate);
    if (!value.isValid() || value.timeSpec() == Qt::LocalTime)
        return {};
    return value;
}

// Fields of one row as it is being cut; unquoted fields point into the file.
using Fields = std::vector<QByteArray>;

// Blank is a line with nothing on it, Malformed a row that cannot be cut (skipped and counted),
// End the end of the bytes.
enum class Cut
{
    Row,
    Blank,
    Malformed,
    End
};

// Cuts the row that begins at `at`. `next` gets where the following row begins.
Cut cutRow(const char *at, const char *end, Fields &fields, const char **next)
{
    fields.clear();
    if (at >= end) {
        *next = end;
        return Cut::End;
    }
    const char *const rowStart = at;
    // No row is scanned past MaxRowBytes from its start; a longer one becomes malformed instead of
    // being searched to the file's end.
    const char *const limit = end - at > MaxRowBytes ? at + MaxRowBytes : end;
    const auto malformed = [&] {
        // Go on with the next line of the file: a torn row ends where the next
        // append began with its line break.
        const void *lf = std::memchr(rowStart, '\n', size_t(end - rowStart));
        *next = lf ? static_cast<const char *>(lf) + 1 : end;
        return Cut::Malformed;
    };

    const char *p = at;
    for (;;) {
        // A quoted field may hold separators and line breaks; its value is copied, since doubled
        // quotes have to be joined into one.
        if (p < limit && *p == '"') {
            QByteArray value;
            ++p;
            for (;;) {
                const void *q = std::memchr(p, '"', size_t(limit - p));
                if (!q)
                    return malformed();
                const char *quote = static_cast<const char *>(q);
                value.append(p, quote - p);
                // Two quotes in a row are one quote of the value, not the end of the field.
                if (quote + 1 < limit && quote[1] == '"') {
                    value += '"';
                    p = quote + 2;
                    continue;
                }
                p = quote + 1;
                break;
            }
            fields.push_back(value);
            if (p >= end) {
                *next = end;
                return Cut::Row;
            }
            if (*p == ';') {
                ++p;
                continue;
            }
            // After a closing quote only a separator, a line break or the end of the bytes may
            // follow; anything else makes the row malformed.
            if (*p == '\n' || (*p == '\r' && p + 1 < end && p[1] == '\n')) {
                *next = p + (*p == '\r' ? 2 : 1);
                return Cut::Row;
            }
            return malformed();
        }

        const char *q = p;
        while (q < limit && *q != ';' && *q != '\n')
            ++q;
        // The line reached the row limit with no separator or line break while more bytes follow:
        // the row is too long.
        if (q == limit && limit != end)
            return malformed();
        const char *fieldEnd = q;
        if (q < end && *q == '\n' && fieldEnd > p && fieldEnd[-1] == '\r')
            --fieldEnd;
        else if (q == end && fieldEnd > p && fieldEnd[-1] == '\r')
            --fieldEnd;
        // Unquoted fields are not copied but point into the parsed bytes, so they are valid only
        // while those bytes are.
        fields.push_back(QByteArray::fromRawData(p, fieldEnd - p));
        if (q < end && *q == ';') {
            p = q + 1;
            continue;
        }
        *next = q < end ? q + 1 : end;
        // A line holding only "\r\n" gives one empty field once the carriage return is trimmed,
        // and counts as blank rather than as a row.
        if (fields.size() == 1 && fields.front().isEmpty())
            return Cut::Blank;
        return Cut::Row;
    }
}

std::optional<RunRecord> recordFrom(const Fields &fields)
{
    // A row with a missing or extra field is refused whole; start, end, both kinds, mode, work and
    // repeat must then all read, while port, device and profile texts are taken as they are.
    if (fields.size() != size_t(ColumnCount))
        return std::nullopt;
    RunRecord r;
    r.start = readDateTime(fields[StartColumn]);
    r.end = readDateTime(fields[EndColumn]);
    const auto startKind = runStartFromText(readText(fields[StartKindColumn]));
    const auto endKind = runEndFromText(readText(fields[EndKindColumn]));
    const auto mode = runModeFromText(readText(fields[ModeColumn]));
    const auto work = readSetting(fields[WorkColumn]);
    const auto repeat = readSetting(fields[RepeatColumn]);
    if (!r.start.isValid() || !r.end.isValid() || !startKind || !endKind || !mode || !work || !repeat)
        return std::nullopt;
    r.startKind = *startKind;
    r.endKind = *endKind;
    r.mode = *mode;
    r.normalWork = *work;
    r.normalRepeat = *repeat;
    r.port = readText(fields[PortColumn]);
    r.deviceId = readText(fields[DeviceIdColumn]);
    r.profileName = readText(fields[ProfileColumn]);
    r.profileType = readText(fields[TypeColumn]);
    r.profileGroup = readText(fields[GroupColumn]);

    const QByteArray &boostWork = fields[BoostWorkColumn];
    const QByteArray &boostRepeat = fields[BoostRepeatColumn];
    // Boost settings come as a pair: both empty means none, one empty beside one filled makes the
    // row unreadable.
    if (boostWork.isEmpty() != boostRepeat.isEmpty())
        return std::nullopt;
    if (!boostWork.isEmpty()) {
        r.boostWork = readSetting(boostWork);
        r.boostRepeat = readSetting(boostRepeat);
        if (!r.boostWork || !r.boostRepeat)
            return std::nullopt;
    }

    const QByteArray &cycles = fields[CyclesColumn];
    const QByteArray &workTime = fields[WorkTimeColumn];
    // Cycles and work time are likewise both known or both Unknown, as formatRow writes them.
    if ((cycles == Unknown) != (workTime == Unknown))
        return std::nullopt;
    if (cycles != Unknown) {
        r.cycles = readCount(cycles);
        r.workTimeMs = readCount(workTime);
        if (!r.cycles || !r.workTimeMs)
            return std::nullopt;
    }
    return r;
}

} // namespace

QString defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/ruziro-rudi/runs.csv");
}

QStringList columnNames()
{
    return {QStringLiteral("Начало"),
            QStringLiteral("Конец"),
            QStringLiteral("Запуск"),
            QStringLiteral("Окончание"),
            QStringLiteral("Режим"),
            QStringLiteral("Порт"),
            QStringLiteral("ID прибора"),
            QStringLiteral("Профиль"),
            QStringLiteral("Тип"),
            QStringLiteral("Группа"),
            QStringLiteral("Работа"),
            QStringLiteral("Повторы"),
            QStringLiteral("Усиленная работа"),
            QStringLiteral("Усиленные повторы"),
            QStringLiteral("Циклы"),
            QStringLiteral("Время работы, мс")};
}

QByteArray headerRow()
{
    return columnNames().join(QLatin1Char(';')).toUtf8();
}

QString formatDateTime(const QDateTime &value)
{
    // offsetFromUtc is in seconds: -12600 gives 210 minutes and the suffix "-03:30".
    const int offset = value.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray formatRow(const RunRecord &r)
{
    QList<QByteArray> f;
    f.reserve(ColumnCount);
    // Each pair is written only when both halves are set, so a record with just one loses both,
    // the same pair rule recordFrom applies on reading.
    f << formatDateTime(r.start).toLatin1() << formatDateTime(r.end).toLatin1()
      << textField(runStartText(r.startKind)) << textField(runEndText(r.endKind))
      << textField(runModeText(r.mode)) << textField(r.port) << textField(r.deviceId)
      << textField(r.profileName) << textField(r.profileType) << textField(r.profileGroup)
      << numberField(r.normalWork) << numberField(r.normalRepeat)
      << (r.boostWork && r.boostRepeat ? numberField(*r.boostWork) : QByteArray())
      << (r.boostWork && r.boostRepeat ? numberField(*r.boostRepeat) : QByteArray())
      << (r.cycles && r.workTimeMs ? numberField(*r.cycles) : Unknown)
      << (r.cycles && r.workTimeMs ? numberField(*r.workTimeMs) : Unknown);
    return f.join(';');
}

bool append(const QString &path, const RunRecord &record, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("на месте файла — папка или не обычный файл"));
    QDir().mkpath(info.absolutePath());

    QByteArray bytes;
    qint64 size = 0;
    // A missing or unreadable file keeps size 0 and counts as empty; `last` starts as a line
    // break, so only a real last byte can differ.
    char last = '\n';
    {
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly)) {
            size = existing.size();
            if (size > 0 && existing.seek(size - 1))
                existing.getChar(&last);
        }
    }
    // An empty file gets Bom and the header before the row. A file whose last byte is not a line
    // break ends in a torn row, which is closed with a line break first, so the new row starts on
    // its own line and cutRow skips only the torn one.
    if (size == 0)
        bytes = Bom + headerRow() + LineBreak;
    else if (last != '\n')
        bytes = LineBreak;
    bytes += formatRow(record) + LineBreak;

    // Unbuffered and appending: the row reaches the system in one write at the
    // file's end, whatever another panel appended meanwhile.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(file.errorString());
    const qint64 written = file.write(bytes);
    // A short write counts as failure even when the system gave no reason.
    if (written != bytes.size())
        return fail(file.errorString().isEmpty() ? QStringLiteral("запись прервана") : file.errorString());
    return true;
}

QByteArray fileBytes(const QList<RunRecord> &records)
{
    // Always a complete file with its header, even for no records.
    QByteArray bytes = Bom + headerRow() + LineBreak;
    for (const RunRecord &record : records)
        bytes += formatRow(record) + LineBreak;
    return bytes;
}

bool writeFile(const QString &path, const QList<RunRecord> &records, QString *error)
{
    return AtomicFile::write(path, fileBytes(records), error);
}

ReadResult parse(const QByteArray &bytes, const ReadOptions &options)
{
    ReadResult result;
    result.fileBytes = bytes.size();
    const char *const begin = bytes.constData();
    const char *const end = begin + bytes.size();
    const char *at = begin;
    // Only the leading mark is stepped over here; header rows are recognised later by their first
    // field.
    if (bytes.startsWith(Bom))
        at += Bom.size();

    const QByteArray header = QByteArrayLiteral("Начало");
    Fields fields;
    fields.reserve(ColumnCount + 1);
    int sinceProgress = 0;
    for (;;) {
        const char *next = nullptr;
        const Cut cut = cutRow(at, end, fields, &next);
        at = next;
        if (cut == Cut::End)
            break;
        // Progress and cancellation are checked once every 4096 cut rows to keep the loop cheap; a
        // cancelled read returns the records found so far.
        if (++sinceProgress == 4096) {
            sinceProgress = 0;
            if (options.bytesDone)
                options.bytesDone->store(at - begin, std::memory_order_relaxed);
            if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
                result.cancelled = true;
                break;
            }
        }
        if (cut == Cut::Blank)
            continue;
        if (cut == Cut::Malformed) {
            ++result.skipped;
            continue;
        }
        // A header row: the file's own, or another panel's that created the file at
        // the same moment.
        if (fields.front() == header)
            continue;
        std::optional<RunRecord> record = recordFrom(fields);
        if (!record) {
            ++result.skipped;
            continue;
        }
        const QDate day = record->start.date();
        // The range goes by the start's day in the offset the row was written with; an invalid
        // bound leaves that side open, and rows outside it are dropped without counting as
        // skipped.
        if ((options.from.isValid() && day < options.from) || (options.to.isValid() && day > options.to))
            continue;
        result.records.append(std::move(*record));
    }
    if (options.bytesDone)
        options.bytesDone->store(at - begin, std::memory_order_relaxed);
    return result;
}

ReadResult read(const QString &path, const ReadOptions &options)
{
    ReadResult result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.missing = true;
        return result;
    }
    if (!info.isFile()) {
        result.error = QStringLiteral("на месте файла — папка или не обычный файл");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const qint64 size = file.size();
    // An empty file is neither missing nor an error: the result simply holds no records.
    if (size == 0)
        return result;
    // Mapped, not copied: a journal of a million rows is read in place.
    if (uchar *mapped = file.map(0, size)) {
        // If the file cannot be mapped, it is read whole into memory instead.
        result = parse(QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size), options);
        file.unmap(mapped);
    } else {
        result = parse(file.readAll(), options);
    }
    // Unquoted fields point into the file until they are made text; nothing of
    // them is kept past parse().
    return result;
}

} // namespace RunCsv
