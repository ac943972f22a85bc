// The controls' tooltip texts, shown while «Подсказки» is on.
#include "app/mainwindowui.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <utility>

// Each listed widget gets its text when enabled is true; otherwise it gets an empty QString, which
// Qt treats as no tooltip. A widget left out of the list keeps whatever tooltip it already had.
void MainWindowUi::setTooltips(bool enabled)
{
    // The widget pointers are read at each call and dereferenced below, so this may only run once
    // every UI member here has been created. A new control needs its own entry to follow the
    // «Подсказки» switch.
    const std::pair<QWidget *, const char *> tips[] = {
        {resetSpinBox, "Время сброса давления (мс)"},
        {pauseSpinBox, "Пауза между циклами (сек)"},
        {repeatSpinBox, "Количество повторов (0 — бесконечно)"},
        {setWorkButton, "Отправить WORK в Ruziro Rudi"},
        {setResetButton, "Отправить RESET в Ruziro Rudi"},
        {setPauseButton, "Отправить PAUSE в Ruziro Rudi"},
        {setRepeatButton, "Отправить REPEAT в Ruziro Rudi"},
        {startStopButton, "Запустить или остановить цикл"},
        {modeToggleButton, "Переключить режим: Дозатор / Вакууматор"},
        {pasteButton, "Выбрать профиль для пасты"},
        {fluxButton, "Выбрать профиль для флюса"},
        {connectPortButton, "Подключиться к Ruziro Rudi"},
        {disconnectPortButton, "Отключиться от Ruziro Rudi"},
        {getSettingsButton, "Запросить настройки с Ruziro Rudi"},
        {helpButton, "Показать список команд"},
        {statsButton, "Открыть статистику работы"},
        {clearLogButton, "Очистить окно лога"},
        {compactLogCheckBox, "Включить компактный режим лога"},
        {soundStatusButton, "Включить / выключить звук"},
        {soundTestButton, "Проверить звук"},
        {setIdleTimeoutButton, "Установить время напоминания"},
        {applyIndicationButton, "Применить режим индикации"},
        {idAccessSendButton, "Отправить код доступа для ID"},
        {idWriteSendButton, "Записать новый ID в Ruziro Rudi"},
        {autonomousButton, "Переключить режим работы: LINK / Автономный"},
    };
    // The texts hold Cyrillic in UTF-8 bytes, so they are converted with fromUtf8; a Latin-1
    // conversion would garble them.
    for (const auto &[widget, text] : tips)
        widget->setToolTip(enabled ? QString::fromUtf8(text) : QString());
}
