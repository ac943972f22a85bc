/*
 * Builds the benchmark's device traffic as text. Each block() is a fixed sequence of settings,
 * statistics, five dose series and filler lines, with its numbers shifted by the round so that
 * consecutive blocks differ. make() joins blocks round after round, optionally keeping one kind
 * only, until it has the requested line count, and tallies lines per kind and saving lines as it
 * goes.
 */
#include "bench/devicemix.h"

namespace DeviceMix {

namespace {

void settingsReport(QList<Line> &out, int round)
{
    const auto add = [&](const QString &text) {
        out.append({Settings, text});
    };
    add(QStringLiteral("--- НАСТРОЙКИ ---"));
    // Only the WORK values depend on the round: round 12 gives WORK=32 here and 500 + 5 × 10 = 550
    // for the dispenser.
    add(QStringLiteral("📌 ВАКУУМАТОР: WORK=%1 PAUSE=1 RESET=1000 REPEAT=2").arg(30 + round % 5));
    add(QStringLiteral("📌 ДОЗАТОР: WORK=%1 PAUSE=1 RESET=500 REPEAT=3").arg(500 + round % 7 * 10));
    add(QStringLiteral("📌 РЕЖИМ: ДОЗАТОР"));
    add(QStringLiteral("📌 ИНДИКАЦИЯ: LIGHT 1 (только синий)"));
    add(QStringLiteral("🔊 Звук: ВКЛ"));
    add(QStringLiteral("⏳ Напоминание: 20 мин"));
    add(QStringLiteral("🆔 Маскированный номер: 123456"));
    add(QStringLiteral("📌 РЕЖИМ РАБОТЫ: LINK"));
    add(QStringLiteral("✅ Настройки загружены"));
}

void statisticsReport(QList<Line> &out, int round)
{
    // The heading is appended without savesRecord, so only the six lines after it count as saving
    // ones.
    out.append({Statistics, QStringLiteral("--- СТАТИСТИКА ---")});
    const auto add = [&](const QString &text) {
        out.append({Statistics, text, true});
    };
    add(QStringLiteral("📅 Дата первого запуска: 01.03.2024"));
    add(QStringLiteral("📅 Начало статистики: 15.06.2024"));
    add(QStringLiteral("Запусков: %1").arg(1200 + round));
    add(QStringLiteral("Остановок: %1").arg(300 + round));
    add(QStringLiteral("Циклов: %1").arg(36000 + round * 3));
    add(QStringLiteral("Время работы: %1 сек").arg(90000 + round * 6));
}

// A series of three cycles, started from the panel (with the estimate) or by the
// pedal; 11 lines.
void series(QList<Line> &out, int round, bool pedal)
{
    const auto add = [&](const QString &text) {
        out.append({State, text});
    };
    // The pedal start prints the start line and the panel start prints the estimate instead;
    // either way a series is 1 + 3 × 3 + 1 = 11 lines.
    if (pedal)
        add(QStringLiteral("▶ ЦИКЛ ЗАПУЩЕН"));
    else
        add(QStringLiteral("⏳ ОЖИДАНИЕ: %1 СЕК").arg(6 + round % 3));
    for (int cycle = 1; cycle <= 3; ++cycle) {
        add(QStringLiteral("▶ ДОЗАТОР — РАБОТА 500 мс, цикл %1/3").arg(cycle));
        add(QStringLiteral("ОТРАБОТКА СБРОСА 500 мс — РАБОТА, цикл %1/3").arg(cycle));
        add(QStringLiteral("⏹ ОСТАНОВКА НА 1 сек — ПАУЗА, цикл %1/3").arg(cycle));
    }
    add(QStringLiteral("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ"));
}

void unknownLines(QList<Line> &out, int round, int count)
{
    static const char *const texts[] = {
        "✅ Работа компрессора: %1 мс",
        "✅ Пауза между циклами: 1 сек",
        "✅ Сброс давления: 500 мс",
        "✅ Повторов: 3",
        "ℹ️ Цикл не запущен",
        "✅ Статистика сохранена",
        "🎵 Тестовый сигнал",
        "get — текущие настройки; getstats — статистика",
        "start, stop — запустить или остановить серию циклов",
        "set work=<мс или сек> — время компрессора",
        "❌ Неизвестная команда. Список команд: help",
        "dbg: adc=%1 t=36.6 vbat=4.98",
        "ℹ️ Ruziro Rudi (симулятор) включён. Список команд: help",
        "✅ Дата прибора: 12.12.2024",
    };
    // The index cycles through the 14 texts from the round's offset. A text with a placeholder
    // gets 500 + (round·31 + i) mod 700, so 500 to 1199; round 0, i 11 picks the debug line with
    // adc=511.
    constexpr int variants = int(sizeof texts / sizeof texts[0]);
    for (int i = 0; i < count; ++i) {
        QString text = QString::fromUtf8(texts[(round + i) % variants]);
        if (text.contains(QLatin1String("%1")))
            text = text.arg(500 + (round * 31 + i) % 700);
        out.append({Unknown, text});
    }
}

} // namespace

QList<Line> block(int round)
{
    QList<Line> out;
    settingsReport(out, round);   // 10
    statisticsReport(out, round); // 7, 6 of them save
    // Runs 0 to 2 start from the panel and runs 3 and 4 by the pedal, each with its own round so
    // the estimates differ.
    for (int run = 0; run < 5; ++run)
        series(out, round + run, run >= 3); // 55
    // The filler makes up the rest: 100 − (10 + 7 + 55) = 28 unknown lines.
    unknownLines(out, round, 100 - int(out.size()));
    return out;
}

Stream make(int lines, int onlyKind, int firstRound)
{
    Stream stream;
    // make(150) takes all of block 0 and the first 50 lines of block 1; with onlyKind set, each
    // block adds only that kind's lines, so more rounds are needed.
    for (int round = firstRound; stream.lines < lines; ++round) {
        for (const Line &line : block(round)) {
            if (onlyKind >= 0 && line.kind != onlyKind)
                continue;
            // The count is also checked inside the block, so it stops exactly at `lines` even in
            // mid-block.
            if (stream.lines == lines)
                break;
            stream.bytes += line.text.toUtf8() + "\r\n";
            ++stream.lines;
            ++stream.perKind[line.kind];
            if (line.savesRecord)
                ++stream.savingLines;
        }
    }
    return stream;
}

QString sentinel(int number)
{
    return QStringLiteral("ℹ️ конец пакета %1").arg(number);
}

QString kindName(int kind)
{
    switch (kind) {
    case Settings:
        return QStringLiteral("settings report");
    case Statistics:
        return QStringLiteral("statistics report");
    case State:
        return QStringLiteral("run state lines");
    case Unknown:
        return QStringLiteral("unknown lines");
    default:
        // Any value outside the four kinds gives an empty name.
        return QString();
    }
}

} // namespace DeviceMix
