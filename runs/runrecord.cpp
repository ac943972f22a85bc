/*
 * Maps the journal's start kinds, end kinds and modes to the Russian words stored in the file, and
 * maps them back. Each enum value indexes its text table, and reading searches that same table, so
 * a word's position is its enum value. It also formats a work time for display.
 */
#include "runs/runrecord.h"

#include <QStringList>
#include <array>

namespace {

const std::array<const char *, 4> StartTexts{"панель", "кнопка прибора", "педаль", "найден запущенным"};
const std::array<const char *, RunEndCount> EndTexts{"завершён",
                                                     "стоп с панели",
                                                     "стоп на приборе",
                                                     "связь потеряна",
                                                     "отключён",
                                                     "панель закрыта",
                                                     "прервано (панель остановлена)"};
const std::array<const char *, 2> ModeTexts{"ДОЗАТОР", "ВАКУУМАТОР"};

// Read for every row of the journal: the texts are made once.
template <typename Enum, std::size_t N>
std::optional<Enum> fromText(const std::array<const char *, N> &texts, const QString &text)
{
    // Built on the first call of each instantiation and reused. The match is exact and
    // case-sensitive, and a word missing from the table yields nullopt.
    static const QStringList known = [&texts] {
        QStringList list;
        for (const char *t : texts)
            list << QString::fromUtf8(t);
        return list;
    }();
    const qsizetype index = known.indexOf(text);
    return index < 0 ? std::nullopt : std::optional<Enum>(Enum(index));
}

} // namespace

QString runStartText(RunStart kind)
{
    return QString::fromUtf8(StartTexts[std::size_t(kind)]);
}

QString runEndText(RunEnd kind)
{
    return QString::fromUtf8(EndTexts[std::size_t(kind)]);
}

QString runModeText(int mode)
{
    // Any mode other than 1 is written as the dispenser word.
    return QString::fromUtf8(ModeTexts[mode == 1 ? 1 : 0]);
}

std::optional<RunStart> runStartFromText(const QString &text)
{
    return fromText<RunStart>(StartTexts, text);
}

std::optional<RunEnd> runEndFromText(const QString &text)
{
    return fromText<RunEnd>(EndTexts, text);
}

std::optional<int> runModeFromText(const QString &text)
{
    return fromText<int>(ModeTexts, text);
}

QString formatRunDuration(qint64 ms)
{
    // Whole seconds, with the rest of ms dropped. 750000 ms is 750 s, under 3600, so it gives 12
    // min 30 s. 3900000 ms is 3900 s, which gives 1 h 05 min. Minutes and seconds are padded to
    // two digits.
    const qint64 seconds = ms / 1000;
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral(" сек");
    if (seconds < 3600)
        return QStringLiteral("%1 мин %2 сек").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 ч %2 мин")
        .arg(seconds / 3600)
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
}
