// Usage statistics: the device's counter lines, the persisted record and the
// statistics dialog.
#include "app/mainwindow.h"

#include "app/reportrules.h"
#include "dialogs/statisticsdialog.h"
#include "link/devicedatewatch.h"
#include "supervisor/supervisorlock.h"

#include <QSettings>
#include <QTimer>

namespace {

// How long the device has to confirm a statistics reset before the dialog shows
// the counters again.
constexpr int ResetConfirmationMs = 3000;
// How often a reset waiting for the send lock looks whether it has run out.
constexpr int SendLockPollMs = 20;

QDateTime readDate(const QSettings &record, const QString &key)
{
    const QString text = record.value(key).toString();
    if (text.isEmpty())
        return {};
    const QDateTime value = QDateTime::fromString(text, Qt::ISODate);
    return value.isValid() ? value : QDateTime();
}

} // namespace

void MainWindow::loadStatistics()
{
    // The counters come from the device after connecting; only the dates are the
    // panel's own to remember. A damaged record reads as no dates.
    const QSettings record(QStringLiteral("Ruziro Rudi"), QStringLiteral("Statistics"));
    firstStartDateTime = readDate(record, QStringLiteral("firstStartDateTime"));
    lastResetDateTime = readDate(record, QStringLiteral("lastResetDateTime"));
}

void MainWindow::saveStatistics()
{
    StatisticsRecord::Values values;
    values.totalCycles = totalCycles;
    values.totalWorkTime = totalWorkTime;
    values.startCount = startCount;
    values.stopCount = stopCount;
    values.firstStart = firstStartDateTime;
    values.lastReset = lastResetDateTime;
    // A statistics report is several lines in one read; each save would rewrite and
    // sync the record, so inside a read they are written together at its end.
    if (statisticsCollecting) {
        statisticsBatch.collect(values);
        return;
    }
    QSettings record(QStringLiteral("Ruziro Rudi"), QStringLiteral("Statistics"));
    StatisticsRecord::write(record, values);
}

void MainWindow::writeCollectedStatistics()
{
    statisticsCollecting = false;
    if (statisticsBatch.isEmpty())
        return;
    QSettings record(QStringLiteral("Ruziro Rudi"), QStringLiteral("Statistics"));
    statisticsBatch.writeTo(record);
}

bool MainWindow::handleStatisticsLine(const QString &line)
{
    using ReportRules::StatisticsLine;
    const StatisticsLine parsed = ReportRules::parseStatisticsLine(line);
    switch (parsed.kind) {
    case StatisticsLine::NotStatistics:
        return false;
    case StatisticsLine::Consumed:
        return true;
    case StatisticsLine::FirstStart:
        firstStartDateTime = QDateTime(parsed.date, QTime(0, 0));
        saveStatistics();
        appendLog(QStringLiteral("📅 Дата первого запуска загружена: ") +
                  parsed.date.toString(QStringLiteral("dd.MM.yyyy")));
        return true;
    case StatisticsLine::PeriodStart:
        periodStartDateTime = QDateTime(parsed.date, QTime(0, 0));
        saveStatistics();
        appendLog(QStringLiteral("📅 Начало статистики загружена: ") +
                  parsed.date.toString(QStringLiteral("dd.MM.yyyy")));
        return true;
    case StatisticsLine::ResetConfirmed: {
        appendLog(QStringLiteral("🧹 Статистика сброшена"));
        totalCycles = totalWorkTime = startCount = stopCount = 0;
        const QDateTime now = deviceDate->now();
        firstStartDateTime = lastResetDateTime = periodStartDateTime = now;
        saveStatistics();
        statisticsResetPending = false;
        if (statisticsDialog) {
            statisticsDialog->updateStatistics(totalCycles, totalWorkTime, startCount, stopCount,
                                               sessionStartDateTime, firstStartDateTime, periodStartDateTime);
            statisticsDialog->setResetPending(false);
        }
        return true;
    }
    case StatisticsLine::Starts:
        startCount = parsed.value;
        break;
    case StatisticsLine::Cycles:
        totalCycles = parsed.value;
        break;
    case StatisticsLine::WorkTime:
        totalWorkTime = parsed.value;
        break;
    case StatisticsLine::Stops:
        stopCount = parsed.value;
        break;
    }
    saveStatistics();
    return true;
}

void MainWindow::on_statsButton_clicked()
{
    if (!statisticsDialog) {
        statisticsDialog = new StatisticsDialog(this, env.dialogServices());
        statisticsDialog->setRunJournalFile(env.runsFilePath);
        connect(statisticsDialog, &StatisticsDialog::resetRequested, this,
                &MainWindow::onStatisticsResetRequested);
        connect(statisticsDialog, &StatisticsDialog::codeDialogOpen, supervisorLock,
                &SupervisorLock::holdIdle);
        // Whether it may reset follows the link and the lock from now on.
        updateControlsEnabled();
    }
    statisticsDialog->updateStatistics(totalCycles, totalWorkTime, startCount, stopCount,
                                       sessionStartDateTime, firstStartDateTime, periodStartDateTime);
    statisticsDialog->show();
    statisticsDialog->raise();
    statisticsDialog->activateWindow();
}

void MainWindow::onStatisticsResetRequested(const QString &code)
{
    if (!supervisorLock->admit()) {
        // The dialog showed zeros for the request: its counters come back.
        if (statisticsDialog) {
            statisticsDialog->setResetPending(false);
            statisticsDialog->updateStatistics(totalCycles, totalWorkTime, startCount, stopCount,
                                               sessionStartDateTime, firstStartDateTime, periodStartDateTime);
        }
        return;
    }
    // The dialog shows zeros meanwhile; a device that refuses the code, or is not
    // there, must not leave them looking like a done reset.
    statisticsResetPending = true;
    const quint64 generation = ++statisticsResetGeneration;
    if (!portIsOpen()) {
        sendCommand(QStringLiteral("RESETSTATS=") + code, true); // says that there is no connection
        appendLog(QStringLiteral("🔑 Код доступа отправлен"));
        statisticsResetNotConfirmed();
        return;
    }
    // The device stores the day of a reset as the start of the new period: it is
    // told today's date first when the date moved on since it was last told.
    if (deviceDate->isStale())
        sendChainCommand(DeviceDateWatch::command(deviceDate->today()), true);
    sendStatisticsReset(code, generation);
}

// The reset goes out once the send lock of the command before it has run out (it
// is never dropped for it); the wait for the device's word counts from here.
void MainWindow::sendStatisticsReset(const QString &code, quint64 generation)
{
    if (generation != statisticsResetGeneration)
        return;
    if (!portIsOpen()) {
        statisticsResetNotConfirmed();
        return;
    }
    if (sendLocked || (lastWrite.isValid() && lastWrite.elapsed() < SendLockMs)) {
        QTimer::singleShot(SendLockPollMs, Qt::PreciseTimer, this,
                           [this, code, generation] { sendStatisticsReset(code, generation); });
        return;
    }
    // The device judges the code; the panel passes it on exactly as typed.
    sendCommand(QStringLiteral("RESETSTATS=") + code, true);
    appendLog(QStringLiteral("🔑 Код доступа отправлен"));
    QTimer::singleShot(ResetConfirmationMs, Qt::PreciseTimer, this, [this, generation] {
        if (generation == statisticsResetGeneration && statisticsResetPending)
            statisticsResetNotConfirmed();
    });
}

void MainWindow::statisticsResetNotConfirmed()
{
    statisticsResetPending = false;
    if (statisticsDialog) {
        statisticsDialog->updateStatistics(totalCycles, totalWorkTime, startCount, stopCount,
                                           sessionStartDateTime, firstStartDateTime, periodStartDateTime);
        statisticsDialog->setResetNotConfirmed();
    }
    appendLog(
        QStringLiteral("⚠️ Прибор не подтвердил сброс статистики"));
}
