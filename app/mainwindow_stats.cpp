// Usage statistics: the device's counter lines, the persisted record and the
// statistics dialog.
#include "app/mainwindow.h"

#include "device/devicemirror.h"

#include "device/devicedatewatch.h"
#include "device/devicelink.h"
#include "device/reportrules.h"
#include "dialogs/statisticsdialog.h"
#include "supervisor/supervisorlock.h"

namespace {

// How long the device has to confirm a statistics reset before the dialog shows
// the counters again.
constexpr int ResetConfirmationMs = 3000;
// How often a reset waiting for the send lock looks whether it has run out.
constexpr int SendLockPollMs = 20;

} // namespace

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
        mirror->firstStartDateTime = QDateTime(parsed.date, QTime(0, 0));
        mirror->saveStatistics();
        appendLog(QStringLiteral("📅 Дата первого запуска загружена: ") +
                  parsed.date.toString(QStringLiteral("dd.MM.yyyy")));
        return true;
    case StatisticsLine::PeriodStart:
        mirror->periodStartDateTime = QDateTime(parsed.date, QTime(0, 0));
        mirror->saveStatistics();
        appendLog(QStringLiteral("📅 Начало статистики загружена: ") +
                  parsed.date.toString(QStringLiteral("dd.MM.yyyy")));
        return true;
    case StatisticsLine::ResetConfirmed: {
        appendLog(QStringLiteral("🧹 Статистика сброшена"));
        mirror->totalCycles = mirror->totalWorkTime = mirror->startCount = mirror->stopCount = 0;
        const QDateTime now = link->deviceDate().now();
        mirror->firstStartDateTime = mirror->lastResetDateTime = mirror->periodStartDateTime = now;
        mirror->saveStatistics();
        statisticsResetPending = false;
        if (statisticsDialog) {
            statisticsDialog->updateStatistics(mirror->totalCycles, mirror->totalWorkTime, mirror->startCount,
                                               mirror->stopCount, mirror->sessionStartDateTime,
                                               mirror->firstStartDateTime, mirror->periodStartDateTime);
            statisticsDialog->setResetPending(false);
        }
        return true;
    }
    case StatisticsLine::Starts:
        mirror->startCount = parsed.value;
        break;
    case StatisticsLine::Cycles:
        mirror->totalCycles = parsed.value;
        break;
    case StatisticsLine::WorkTime:
        mirror->totalWorkTime = parsed.value;
        break;
    case StatisticsLine::Stops:
        mirror->stopCount = parsed.value;
        break;
    }
    mirror->saveStatistics();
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
    statisticsDialog->updateStatistics(mirror->totalCycles, mirror->totalWorkTime, mirror->startCount,
                                       mirror->stopCount, mirror->sessionStartDateTime,
                                       mirror->firstStartDateTime, mirror->periodStartDateTime);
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
            statisticsDialog->updateStatistics(mirror->totalCycles, mirror->totalWorkTime, mirror->startCount,
                                               mirror->stopCount, mirror->sessionStartDateTime,
                                               mirror->firstStartDateTime, mirror->periodStartDateTime);
        }
        return;
    }
    // The dialog shows zeros meanwhile; a device that refuses the code, or is not
    // there, must not leave them looking like a done reset.
    statisticsResetPending = true;
    const quint64 generation = ++statisticsResetGeneration;
    if (!portIsOpen()) {
        link->sendCommand(QStringLiteral("RESETSTATS=") + code, true); // says that there is no connection
        appendLog(QStringLiteral("🔑 Код доступа отправлен"));
        statisticsResetNotConfirmed();
        return;
    }
    // The device stores the day of a reset as the start of the new period: it is
    // told today's date first when the date moved on since it was last told.
    if (link->deviceDate().isStale())
        link->sendChainCommand(DeviceDateWatch::command(link->deviceDate().today()), true);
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
    if (link->lastWriteWithinLock()) {
        env.timeSource->singleShot(
            SendLockPollMs, this, [this, code, generation] { sendStatisticsReset(code, generation); }, true);
        return;
    }
    // The device judges the code; the panel passes it on exactly as typed.
    link->sendCommand(QStringLiteral("RESETSTATS=") + code, true);
    appendLog(QStringLiteral("🔑 Код доступа отправлен"));
    env.timeSource->singleShot(
        ResetConfirmationMs, this,
        [this, generation] {
            if (generation == statisticsResetGeneration && statisticsResetPending)
                statisticsResetNotConfirmed();
        },
        true);
}

void MainWindow::statisticsResetNotConfirmed()
{
    statisticsResetPending = false;
    if (statisticsDialog) {
        statisticsDialog->updateStatistics(mirror->totalCycles, mirror->totalWorkTime, mirror->startCount,
                                           mirror->stopCount, mirror->sessionStartDateTime,
                                           mirror->firstStartDateTime, mirror->periodStartDateTime);
        statisticsDialog->setResetNotConfirmed();
    }
    appendLog(
        QStringLiteral("⚠️ Прибор не подтвердил сброс статистики"));
}
