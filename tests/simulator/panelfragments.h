#pragma once

#include <QString>
#include <QStringList>

// What the panel looks for in a device line, written out independently of the
// panel's code: a simulator line holding one of these by accident would change the
// panel's state, or vanish from its log.
namespace PanelFragments {

// Fragments that make the panel act (captions, run start and end, control mode,
// statistics, settings).
inline QStringList actedOn()
{
    return {QStringLiteral("ОЖИДАНИЕ"),
            QStringLiteral("РАБОТА"),
            QStringLiteral("ПАУЗА"),
            QStringLiteral("▶ ЦИКЛ ЗАПУЩЕН"),
            QStringLiteral("🔘 Кнопка нажата!"),
            QStringLiteral("✅ Автономный режим ВКЛЮЧЕН"),
            QStringLiteral("✅ Режим LINK (управление с компьютера)"),
            QStringLiteral("📌 РЕЖИМ РАБОТЫ:"),
            QStringLiteral("📅 Дата первого запуска:"),
            QStringLiteral("📅 Начало статистики:"),
            QStringLiteral("✅ Статистика сброшена"),
            QStringLiteral("Запусков:"),
            QStringLiteral("Циклов:"),
            QStringLiteral("Время работы:"),
            QStringLiteral("Остановок:"),
            QStringLiteral("ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ"),
            QStringLiteral("ЗАВЕРШЕН"),
            QStringLiteral("ГОТОВ"),
            QStringLiteral("ВАКУУМАТОР ЗАВЕРШЁН"),
            QStringLiteral("Таймер готов к работе"),
            QStringLiteral("ДОЗАТОР:"),
            QStringLiteral("ВАКУУМАТОР:"),
            QStringLiteral("WORK"),
            QStringLiteral("PAUSE"),
            QStringLiteral("RESET"),
            QStringLiteral("REPEAT"),
            QStringLiteral("РЕЖИМ:"),
            QStringLiteral("ИНДИКАЦИЯ"),
            QStringLiteral("LIGHT"),
            QStringLiteral("💡"),
            QStringLiteral("Звук: ВКЛ"),
            QStringLiteral("Звук ВКЛ"),
            QStringLiteral("🔊"),
            QStringLiteral("Звук: ВЫКЛ"),
            QStringLiteral("Звук ВЫКЛ"),
            QStringLiteral("🔇"),
            QStringLiteral("Напоминание:"),
            QStringLiteral("Маска:"),
            QStringLiteral("Маскированный номер:")};
}

// Fragments that keep a line out of the panel's log (in one of its two forms).
inline QStringList hiddenFromLog()
{
    return {QStringLiteral("Настройки сохранены"),
            QStringLiteral("Saved PC:"),
            QStringLiteral("ESP-ROM:"),
            QStringLiteral("▶ ДОЗАТОР"),
            QStringLiteral("▶ ВАКУУМАТОР"),
            QStringLiteral("🔊 Громкость:"),
            QStringLiteral("ПРИНУДИТЕЛЬНАЯ ОСТАНОВКА"),
            QStringLiteral("ОТРАБОТКА СБРОСА"),
            QStringLiteral("⏹ ОСТАНОВКА НА"),
            QStringLiteral("Время:"),
            QStringLiteral("ОСТАНОВЛЕН ПОСЛЕ СБРОСА"),
            QStringLiteral("--- ЗАПУСК ЦИКЛА ---"),
            QStringLiteral("▶ Режим:"),
            QStringLiteral("📦 Выбрана группа"),
            QStringLiteral("📦 Загружаем профиль"),
            QStringLiteral("--- НАСТРОЙКИ ---"),
            QStringLiteral("📌 ДОЗАТОР:"),
            QStringLiteral("📌 ВАКУУМАТОР:"),
            QStringLiteral("⏱ WORK:"),
            QStringLiteral("🔄 REPEAT:"),
            QStringLiteral("📌 ИНДИКАЦИЯ:"),
            QStringLiteral("🔊 Звук:"),
            QStringLiteral("⏳ Напоминание:"),
            QStringLiteral("📊 ДО СТАРТА:"),
            QStringLiteral("Настройки загружены"),
            QStringLiteral("✅ Циклы завершены"),
            QStringLiteral("❌ 1..3599 сек")};
}

// The fragments of `line` found in `fragments` and not in `allowed`.
inline QStringList unexpected(const QString &line, const QStringList &fragments,
                              const QStringList &allowed = {})
{
    QStringList found;
    for (const QString &f : fragments) {
        if (line.contains(f) && !allowed.contains(f))
            found << f;
    }
    if (line.startsWith(QStringLiteral("📩")) && !allowed.contains(QStringLiteral("📩")))
        found << QStringLiteral("📩");
    return found;
}

} // namespace PanelFragments
