// Reading the device's report lines: what stays out of the log, what each line
// changes, and the mirror of the device's settings.
#include "app/mainwindow.h"

#include "app/buttonlooks.h"
#include "app/mainwindowui.h"
#include "device/devicemirror.h"
#include "device/reportrules.h"
#include "device/runcontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

bool MainWindow::isHiddenFromLog(const QString &line) const
{
    return ReportRules::isHiddenFromLog(line, compactLog, mirror->mode);
}

// Every received line passes these steps in order; some end the handling.
void MainWindow::interpretLine(const QString &line)
{
    // The device's state lines drive the start/stop caption.
    runControl->followStateLine(line);

    if (line.contains(QStringLiteral("▶ ЦИКЛ ЗАПУЩЕН")) && runControl->handleCycleStarted())
        return;

    if (line.contains(QStringLiteral("🔘 Кнопка нажата!"))) {
        deviceButtonClick = true;
        on_startStopButton_clicked();
        deviceButtonClick = false;
        return;
    }

    if (handleControlModeLine(line))
        return;
    if (handleStatisticsLine(line))
        return;

    if (line.contains(QStringLiteral("⏳ ОЖИДАНИЕ:"))) {
        runControl->writeEstimate(line);
        return;
    }

    if (line.contains(QStringLiteral("ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ")) || line.contains(QStringLiteral("ЗАВЕРШЕН")) ||
        line.contains(QStringLiteral("ГОТОВ")) || line.contains(QStringLiteral("ВАКУУМАТОР ЗАВЕРШЁН")))
        runControl->handleRunEnd(line);

    if (line.contains(QStringLiteral("Таймер готов к работе")))
        appendLog(QString());

    applySettingsLine(line);
}

bool MainWindow::handleControlModeLine(const QString &line)
{
    if (line.contains(QStringLiteral("✅ Автономный режим ВКЛЮЧЕН"))) {
        appendLog(QStringLiteral("🔓 Автономный режим ВКЛЮЧЕН (педаль управляет циклом)"));
        applyAutonomousLook();
        return true;
    }
    if (line.contains(QStringLiteral("✅ Режим LINK (управление с компьютера)"))) {
        applyLinkLook();
        return true;
    }
    if (line.contains(QStringLiteral("📌 РЕЖИМ РАБОТЫ:"))) {
        if (line.contains(QStringLiteral("АВТОНОМНЫЙ"))) {
            applyAutonomousLook();
            return true;
        }
        if (line.contains(QStringLiteral("LINK"))) {
            applyLinkLook();
            return true;
        }
    }
    return false;
}

namespace {

// The device repeats its mode and identifier in every settings report; setting an
// unchanged style sheet again would re-polish the widget each time for nothing.
void setSheetIfChanged(SheetBatch &sheets, QWidget *widget, const char *sheet)
{
    sheets.set(widget, QString::fromUtf8(sheet));
}

void setCaptionIfChanged(QPushButton *button, const char *caption)
{
    const QString text = QString::fromUtf8(caption);
    if (button->text() != text)
        button->setText(text);
}

} // namespace

void MainWindow::applyAutonomousLook()
{
    setSheetIfChanged(sheets, ui->autonomousButton, Looks::AutonomousStyle);
    setCaptionIfChanged(ui->autonomousButton, Looks::AutonomousCaption);
}

void MainWindow::applyLinkLook()
{
    setSheetIfChanged(sheets, ui->autonomousButton, Looks::LinkStyle);
    setCaptionIfChanged(ui->autonomousButton, Looks::LinkCaption);
}

// The settings tests run on every line that gets this far, not only inside the
// device's settings block; one line may feed several of them.
void MainWindow::applySettingsLine(const QString &line)
{
    const ReportRules::SettingsUpdate update = ReportRules::parseSettingsLine(line);
    if (update.dispenserWork)
        mirror->dispenserWork = *update.dispenserWork;
    if (update.vacuumWork)
        mirror->vacuumWork = *update.vacuumWork;
    if (update.pauseSeconds)
        mirror->pauseSeconds = *update.pauseSeconds;
    if (update.resetMs)
        mirror->resetMs = *update.resetMs;
    if (update.repeat) {
        mirror->repeatCount = *update.repeat;
        // A loaded recipe keeps its own repeat; the report only tells the device's.
        if (currentProfileIndex < 0)
            runControl->normalRepeat = *update.repeat;
    }
    if (update.mode) {
        // The mode line is what brings the stored values into the spin boxes. A
        // report never drops the loaded recipe by itself: its boxes keep showing
        // the plan, unless the device is now in the other mode, where the recipe
        // does not apply.
        const bool modeChanged = *update.mode != mirror->mode;
        mirror->mode = *update.mode;
        mirror->deviceSettingsKnown = true;
        if (modeChanged)
            dropChangedProfile();
        setModeLook(mirror->mode == 1);
        settingsReportApplying = true;
        syncSettingsWidgets();
        settingsReportApplying = false;
    }
    if (update.indication) {
        mirror->indicationMode = *update.indication;
        ui->indicationComboBox->setCurrentIndex(mirror->indicationMode);
        if (update.stopAfterIndication)
            return;
    }
    if (update.soundOn) {
        mirror->soundOn = true;
        ui->soundCheckBox->setChecked(true);
    }
    if (update.soundOff) {
        mirror->soundOn = false;
        ui->soundCheckBox->setChecked(false);
    }
    if (update.reminderMinutes) {
        // The spin box clamps to its range; the member keeps what the device said.
        mirror->reminderMinutes = *update.reminderMinutes;
        ui->idleTimeoutSpinBox->setValue(mirror->reminderMinutes);
    }
    if (update.maskedId) {
        mirror->reportedDeviceId = *update.maskedId;
        ui->idDisplayLabel->setText(QStringLiteral("ID: ") + *update.maskedId);
        setSheetIfChanged(sheets, ui->idDisplayLabel, Looks::IdLabelReportedStyle);
    }
}
