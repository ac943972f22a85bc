#include "devicemodel.h"

#include <QTimer>

#include <cmath>
#include <limits>

// A run is a series of cycles of work, pressure release and pause. The panel shows
// a running cycle while lines holding "РАБОТА" or "ПАУЗА" arrive and turns back to
// its start look on any line holding "ОЖИДАНИЕ", so every line sent during a run
// names its phase with one of the first two words (the release counts as work), and
// the only "ОЖИДАНИЕ" lines are the estimate right after START (which falls inside
// the panel's caption hold after its click) and the idle line after a stop. The
// phase lines start with heads the panel keeps out of its log, as the firmware's do.

bool DeviceModel::isRunning() const
{
    return m_phase != Phase::Idle;
}

void DeviceModel::startRun(bool fromPedal)
{
    if (isRunning()) {
        say(QStringLiteral("❌ Цикл уже идёт"));
        return;
    }
    m_runMode = m_mode;
    m_run = m_settings[m_mode];
    m_cycle = 1;
    ++m_stats.starts;
    if (!m_stats.firstStart.isValid())
        m_stats.firstStart = today();
    if (!m_stats.periodStart.isValid())
        m_stats.periodStart = today();

    if (fromPedal) {
        // No estimate here: without the panel's caption hold an "ОЖИДАНИЕ" line
        // would show its start look in the middle of the run.
        say(QStringLiteral("▶ ЦИКЛ ЗАПУЩЕН"));
    } else if (m_run.repeat == 0) {
        say(QStringLiteral("⏳ ОЖИДАНИЕ: без ограничения"));
    } else {
        const double workSeconds = m_runMode == Dispenser ? m_run.work / 1000.0 : m_run.work;
        const double cycleSeconds = workSeconds + m_run.release / 1000.0 + m_run.pause;
        const qint64 total = qint64(std::ceil(cycleSeconds * m_run.repeat));
        say(QStringLiteral("⏳ ОЖИДАНИЕ: %1 СЕК").arg(total));
    }
    enterPhase(Phase::Work);
}

void DeviceModel::stopRun()
{
    haltSilently();
    ++m_stats.stops;
    say(QStringLiteral("⏹ ПРИНУДИТЕЛЬНАЯ ОСТАНОВКА"));
    say(QStringLiteral("💤 ОЖИДАНИЕ ЗАПУСКА"));
}

void DeviceModel::haltSilently()
{
    m_phaseTimer->stop();
    m_phase = Phase::Idle;
}

QString DeviceModel::cycleText() const
{
    return m_run.repeat == 0 ? QStringLiteral("цикл %1/∞").arg(m_cycle)
                             : QStringLiteral("цикл %1/%2").arg(m_cycle).arg(m_run.repeat);
}

void DeviceModel::enterPhase(Phase phase)
{
    m_phase = phase;
    switch (phase) {
    case Phase::Work:
        if (m_runMode == Dispenser) {
            say(QStringLiteral("▶ ДОЗАТОР — РАБОТА %1 мс, %2").arg(m_run.work).arg(cycleText()));
            schedule(m_run.work);
        } else {
            say(QStringLiteral("▶ ВАКУУМАТОР — РАБОТА %1 сек, %2").arg(m_run.work).arg(cycleText()));
            schedule(qint64(m_run.work) * 1000);
        }
        return;
    case Phase::Release:
        if (m_run.release == 0)
            return enterPhase(Phase::Pause);
        say(QStringLiteral("ОТРАБОТКА СБРОСА %1 мс — РАБОТА, %2").arg(m_run.release).arg(cycleText()));
        schedule(m_run.release);
        return;
    case Phase::Pause:
        if (m_run.pause == 0)
            return finishCycle();
        say(QStringLiteral("⏹ ОСТАНОВКА НА %1 сек — ПАУЗА, %2")
                .arg(m_run.pause)
                .arg(cycleText()));
        schedule(qint64(m_run.pause) * 1000);
        return;
    case Phase::Idle:
        haltSilently();
        return;
    }
}

void DeviceModel::advance()
{
    switch (m_phase) {
    case Phase::Work:
        enterPhase(Phase::Release);
        return;
    case Phase::Release:
        enterPhase(Phase::Pause);
        return;
    case Phase::Pause:
        finishCycle();
        return;
    case Phase::Idle:
        return;
    }
}

void DeviceModel::finishCycle()
{
    const qint64 workMs = m_runMode == Dispenser ? m_run.work : qint64(m_run.work) * 1000;
    ++m_stats.cycles;
    m_stats.workMs += quint64(workMs + m_run.release + qint64(m_run.pause) * 1000);

    if (m_run.repeat != 0 && m_cycle >= m_run.repeat) {
        haltSilently();
        say(m_runMode == Dispenser ? QStringLiteral("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ")
                                   : QStringLiteral("✅ ВАКУУМАТОР ЗАВЕРШЁН"));
        return;
    }
    ++m_cycle;
    enterPhase(Phase::Work);
}

void DeviceModel::schedule(qint64 deviceMs)
{
    const double scaled = std::round(double(deviceMs) * m_timeScale);
    const double ms = qBound(1.0, scaled, double(std::numeric_limits<int>::max()));
    m_phaseTimer->start(int(ms));
}
