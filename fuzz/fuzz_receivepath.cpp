// The receive path without a window: the device's bytes arrive in reads of any
// size, are cut into lines, and every line goes through the rules the window
// applies to it.
//
// Input: the log flags (last byte) and, before them, one two-byte header per read
// are taken from the back; the bytes of the reads from the front. A header gives
// the read's size and whether it is one byte repeated, so that short inputs reach
// the tail's bound as well.
#include "device/lineframer.h"
#include "device/reportrules.h"
#include "fuzzsupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

namespace {

// Repeated bytes make a few input bytes into many; this keeps one execution short.
constexpr std::size_t MaxStreamBytes = 64 * 1024;

// Framing written the plain way, one read at a time: the whole tail is searched
// again on every read. The framer must cut exactly the same lines whatever the
// read sizes, and drop the same tails.
class ReferenceFramer
{
public:
    // Returns true when the tail passed the bound and was dropped.
    bool append(const std::string &bytes, std::vector<QString> *lines)
    {
        m_tail += bytes;
        std::size_t from = 0;
        for (std::size_t end; (end = m_tail.find('\n', from)) != std::string::npos; from = end + 1) {
            std::size_t length = end - from;
            if (length > 0 && m_tail[end - 1] == '\r')
                --length;
            const QString text = QString::fromUtf8(m_tail.data() + from, qsizetype(length)).trimmed();
            if (!text.isEmpty())
                lines->push_back(text);
        }
        m_tail.erase(0, from);
        if (m_tail.size() <= std::size_t(LineFramer::MaxTailBytes))
            return false;
        m_tail.clear();
        return true;
    }

    std::size_t pending() const { return m_tail.size(); }

private:
    std::string m_tail;
};

// The values the window takes from lines; they feed the run-time rules.
struct Mirror
{
    ReportRules::RunPlan plan;
    int mode = 0;
};

void checkSettings(const ReportRules::SettingsUpdate &update, Mirror *mirror)
{
    // The window writes these straight into spin boxes and the run plan.
    FUZZ_CHECK(!update.dispenserWork || *update.dispenserWork > 0);
    FUZZ_CHECK(!update.vacuumWork || *update.vacuumWork > 0);
    FUZZ_CHECK(!update.pauseSeconds || *update.pauseSeconds > 0);
    FUZZ_CHECK(!update.resetMs || *update.resetMs > 0);
    FUZZ_CHECK(!update.repeat || *update.repeat >= 0);
    FUZZ_CHECK(!update.mode || *update.mode == 0 || *update.mode == 1);
    FUZZ_CHECK(!update.indication || (*update.indication >= 0 && *update.indication <= 3));
    FUZZ_CHECK(!update.reminderMinutes || *update.reminderMinutes >= 0);
    FUZZ_CHECK(!update.maskedId || !update.maskedId->isEmpty());

    bool changed = false;
    if (update.mode) {
        mirror->mode = *update.mode;
        changed = true;
    }
    if (const auto work = mirror->mode == 1 ? update.vacuumWork : update.dispenserWork) {
        mirror->plan.normalWork = *work;
        mirror->plan.boostWork = *work;
        changed = true;
    }
    if (update.pauseSeconds) {
        mirror->plan.pauseSeconds = *update.pauseSeconds;
        changed = true;
    }
    if (update.resetMs) {
        mirror->plan.resetMs = *update.resetMs;
        changed = true;
    }
    if (update.repeat) {
        mirror->plan.normalRepeat = *update.repeat;
        mirror->plan.boostRepeat = *update.repeat / 3;
        changed = true;
    }
    if (changed) {
        FUZZ_CHECK(ReportRules::estimateLine(mirror->plan, false).startsWith(u"⏳ ОЖИДАНИЕ: "));
        FUZZ_CHECK(ReportRules::estimateLine(mirror->plan, true).startsWith(u"⏳ ОЖИДАНИЕ: "));
    }
}

void checkStatistics(const ReportRules::StatisticsLine &line, const Mirror &mirror)
{
    using Kind = ReportRules::StatisticsLine;
    FUZZ_CHECK(line.value >= 0);
    if (line.kind == Kind::FirstStart || line.kind == Kind::PeriodStart)
        FUZZ_CHECK(line.date.isValid());
    if (line.kind == Kind::Cycles || line.kind == Kind::Starts) {
        // Counters from the device as repeat counts of a run: the total saturates.
        FUZZ_CHECK(ReportRules::runWorkTimeMs(mirror.plan, line.value, line.value) >= 0);
    }
}

void checkLine(const QString &line, bool compactLog, Mirror *mirror)
{
    FUZZ_CHECK(!line.isEmpty());
    FUZZ_CHECK(line == line.trimmed());
    FUZZ_CHECK(!line.contains(u'\n'));

    // The compact log hides more than the full one, never less.
    const bool hiddenInFull = ReportRules::isHiddenFromLog(line, false, mirror->mode);
    const bool hidden = ReportRules::isHiddenFromLog(line, compactLog, mirror->mode);
    FUZZ_CHECK(!hiddenInFull || hidden);

    checkSettings(ReportRules::parseSettingsLine(line), mirror);
    checkStatistics(ReportRules::parseStatisticsLine(line), *mirror);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const uint8_t flags = input.ConsumeIntegral<uint8_t>();
    const bool compactLog = flags & 1;
    Mirror mirror;
    mirror.mode = (flags >> 1) & 1;

    LineFramer framer;
    ReferenceFramer reference;
    std::vector<QString> expected;
    std::size_t streamed = 0;
    while (input.remaining_bytes() > 0 && streamed < MaxStreamBytes) {
        // Serial reads bring anything from one byte to a few kilobytes.
        const uint16_t header = input.ConsumeIntegral<uint16_t>();
        const std::size_t readSize = (header & 0x3fff) + 1;
        const std::string bytes = header & 0x8000
                                      ? std::string(readSize, char(input.ConsumeIntegral<uint8_t>()))
                                      : input.ConsumeBytesAsString(readSize);
        streamed += bytes.size();

        expected.clear();
        const bool referenceOverflow = reference.append(bytes, &expected);

        framer.append(QByteArray(bytes.data(), qsizetype(bytes.size())));
        std::size_t taken = 0;
        QString line;
        while (framer.nextLine(&line)) {
            FUZZ_CHECK(taken < expected.size());
            FUZZ_CHECK(line == expected[taken]);
            ++taken;
            checkLine(line, compactLog, &mirror);
        }
        FUZZ_CHECK(taken == expected.size());
        FUZZ_CHECK(framer.discardOverflow() == referenceOverflow);
        FUZZ_CHECK(framer.pendingBytes() <= LineFramer::MaxTailBytes);
        FUZZ_CHECK(std::size_t(framer.pendingBytes()) == reference.pending());
    }
    return 0;
}
