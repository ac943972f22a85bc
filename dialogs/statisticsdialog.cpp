/*
 * Builds a non-modal panel whose value labels updateStatistics() overwrites from the counters the
 * caller passes in. Below them sits a reserved line for the reset note, then buttons for the
 * journal, the reset and closing. A reset starts in onResetClicked(), which asks for a code
 * through the injected services, zeroes the labels and emits resetRequested. The caller then
 * reports progress through setResetPending(), setResetNotConfirmed() and setResetAllowed(). These,
 * and hideEvent(), all go through showResetNote(), so the button's state and the note's text are
 * set in one place. The journal window is created on the first click and reopened on later ones.
 */
#include "dialogs/statisticsdialog.h"

#include "dialogs/runjournalwindow.h"
#include "dialogs/statisticsformat.h"
#include "dialogs/titlewidth.h"
#include "runs/runcsv.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Style sheets for the headline and value labels; the note texts are UTF-8 literals and are read
// with fromUtf8 where they are used.
const char *const HeadingStyle = "font-size: 20px; font-weight: bold; color: #1e1e2e;";
const char *const StartCountStyle = "font-size: 18px; font-weight: bold; color: #4a8f4a;";
const char *const StopCountStyle = "font-size: 18px; font-weight: bold; color: #c45a5a;";
const char *const CyclesStyle = "font-size: 18px; font-weight: bold; color: #2a6f2a;";
const char *const WorkTimeStyle = "font-size: 18px; font-weight: bold; color: #2f8888;";
const char *const DateStyle = "font-weight: bold; color: #1e1e2e;";
const char *const SessionTimeStyle = "font-weight: bold; color: #6c7086;";
const char *const ResetPendingStyle = "color: #6c7086;";
// The two texts of the reset note; showResetNote() picks one according to the note's state.
const char *const WaitingNote = "⏳ Ожидание подтверждения прибора…";
const char *const NotConfirmedNote =
    "⚠️ Прибор не подтвердил сброс статистики";
const char *const ResetButtonStyle = "background-color: #f38ba8; color: white; font-weight: bold;";

} // namespace

StatisticsDialog::StatisticsDialog(QWidget *parent, DialogServices services)
    : QDialog(parent), m_services(std::move(services))
{
    setWindowTitle(QStringLiteral("📊 Статистика работы прибора"));
    setMinimumSize(550, 450);
    TitleWidth::keepTitleWhole(this);
    // Non-modal: the window behind it stays usable while the panel is open.
    setModal(false);

    auto *layout = new QVBoxLayout(this);

    auto *heading = new QLabel(QStringLiteral("📊 СТАТИСТИКА РАБОТЫ ПРИБОРА"), this);
    heading->setStyleSheet(QLatin1String(HeadingStyle));
    layout->addWidget(heading);

    // The unset-date text comes from formatStatisticsDate() on an invalid date, so it matches what
    // updateStatistics() later shows for a date the device did not give.
    const QString notSet = formatStatisticsDate(QDateTime());
    // Placeholder texts stand until the first updateStatistics(); each value label gets its own
    // object name and style.
    startCountLabel = valueLabel("startCountLabel", QStringLiteral("0"), QLatin1String(StartCountStyle));
    stopCountLabel = valueLabel("stopCountLabel", QStringLiteral("0"), QLatin1String(StopCountStyle));
    cyclesLabel = valueLabel("cyclesLabel", QStringLiteral("0"), QLatin1String(CyclesStyle));
    workTimeLabel = valueLabel("workTimeLabel", QStringLiteral("0 сек"), QLatin1String(WorkTimeStyle));
    firstStartLabel = valueLabel("firstStartLabel", notSet, QLatin1String(DateStyle));
    periodStartLabel = valueLabel("periodStartLabel", notSet, QLatin1String(DateStyle));
    sessionTimeLabel =
        valueLabel("sessionTimeLabel", QStringLiteral("0 мин"), QLatin1String(SessionTimeStyle));

    // Caption/value pairs, two to a row in columns 0–1 and 2–3; the session time is alone on row
    // 3.
    auto *grid = new QGridLayout;
    const auto caption = [this](const QString &text) {
        return new QLabel(text, this);
    };
    grid->addWidget(caption(QStringLiteral("🚀 Запусков:")), 0, 0);
    grid->addWidget(startCountLabel, 0, 1);
    grid->addWidget(caption(QStringLiteral("⏹ Остановок:")), 0, 2);
    grid->addWidget(stopCountLabel, 0, 3);
    grid->addWidget(caption(QStringLiteral("🔄 Циклов:")), 1, 0);
    grid->addWidget(cyclesLabel, 1, 1);
    grid->addWidget(caption(QStringLiteral("⏱ Время работы:")), 1, 2);
    grid->addWidget(workTimeLabel, 1, 3);
    grid->addWidget(caption(QStringLiteral("📅 В эксплуатации с:")), 2, 0);
    grid->addWidget(firstStartLabel, 2, 1);
    grid->addWidget(caption(QStringLiteral("📅 Текущий период с:")), 2, 2);
    grid->addWidget(periodStartLabel, 2, 3);
    grid->addWidget(caption(QStringLiteral("⏳ Время сессии:")), 3, 0);
    grid->addWidget(sessionTimeLabel, 3, 1);
    layout->addLayout(grid);

    // Created with the waiting text but hidden; showResetNote() sets the text again every time it
    // shows the note.
    resetPendingLabel = new QLabel(QString::fromUtf8(WaitingNote), this);
    resetPendingLabel->setObjectName(QStringLiteral("resetPendingLabel"));
    resetPendingLabel->setStyleSheet(QLatin1String(ResetPendingStyle));
    // Hidden, the note keeps its room: the counters above it stay where they are.
    QSizePolicy notePolicy = resetPendingLabel->sizePolicy();
    notePolicy.setRetainSizeWhenHidden(true);
    resetPendingLabel->setSizePolicy(notePolicy);
    resetPendingLabel->hide();
    layout->addWidget(resetPendingLabel);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    journalButton = new QPushButton(QStringLiteral("📒 Журнал работ"), this);
    journalButton->setObjectName(QStringLiteral("journalButton"));
    resetButton = new QPushButton(QStringLiteral("🔄 Сбросить статистику"), this);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    resetButton->setStyleSheet(QLatin1String(ResetButtonStyle));
    closeButton = new QPushButton(QStringLiteral("✖ Закрыть"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    // The stretches on both sides keep the three buttons centred.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(journalButton);
    buttons->addWidget(resetButton);
    buttons->addWidget(closeButton);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(resetButton, &QPushButton::clicked, this, &StatisticsDialog::onResetClicked);
    connect(journalButton, &QPushButton::clicked, this, &StatisticsDialog::onJournalClicked);
    // The main window keeps this dialog; closing only hides it.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

// Every value label is parented to the dialog, which owns and deletes it.
QLabel *StatisticsDialog::valueLabel(const char *objectName, const QString &text, const QString &style)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QLatin1String(objectName));
    label->setStyleSheet(style);
    return label;
}

// Overwrites every value label. The session time is measured against the clock at the moment of
// the call, so it only advances when this is called again. Example: a session that started 5400 s
// ago gives secondsSince() = 5400, and formatSessionTime() turns that into "1.0 ч". A work time of
// 3,599,999 ms shows as "59 мин".
void StatisticsDialog::updateStatistics(qint64 totalCycles, qint64 totalWorkTimeMs, qint64 startCount,
                                        qint64 stopCount, const QDateTime &sessionStart,
                                        const QDateTime &firstStart, const QDateTime &periodStart)
{
    startCountLabel->setText(QString::number(startCount));
    stopCountLabel->setText(QString::number(stopCount));
    cyclesLabel->setText(QString::number(totalCycles));
    workTimeLabel->setText(formatWorkTime(totalWorkTimeMs));
    sessionTimeLabel->setText(formatSessionTime(secondsSince(sessionStart, QDateTime::currentDateTime())));
    firstStartLabel->setText(formatStatisticsDate(firstStart));
    periodStartLabel->setText(formatStatisticsDate(periodStart));
}

void StatisticsDialog::onResetClicked()
{
    // codeDialogOpen brackets the prompt: true before it opens, false after it closes, whatever
    // the operator answered.
    emit codeDialogOpen(true);
    const std::optional<QString> code = m_services.ask().getText(
        this, QStringLiteral("Сброс статистики"), QStringLiteral("Введите код доступа:"), true);
    emit codeDialogOpen(false);
    // A cancelled prompt (no value) or an empty code ends here with nothing changed, so
    // resetRequested never carries an empty code.
    if (!code || code->isEmpty())
        return;

    // The counters show zeros at once, before the request leaves: without a port
    // the main window puts its values back while handling the request. Otherwise
    // it does so once the device confirms, or when no confirmation came in time.
    startCountLabel->setText(QStringLiteral("0"));
    stopCountLabel->setText(QStringLiteral("0"));
    cyclesLabel->setText(QStringLiteral("0"));
    workTimeLabel->setText(QStringLiteral("0 сек"));
    sessionTimeLabel->setText(QStringLiteral("0 мин"));
    // This disables the button until the caller ends the wait, and replaces a not-confirmed note
    // left by an earlier request.
    setResetPending(true);

    // Emitted last, so a receiver that answers at once (with updateStatistics() or
    // setResetPending(false)) overrides the zeros and the note set above.
    emit resetRequested(*code);
}

void StatisticsDialog::setResetPending(bool pending)
{
    // Not pending clears any note, a not-confirmed one included.
    showResetNote(pending ? ResetNote::Waiting : ResetNote::None);
}

void StatisticsDialog::setResetNotConfirmed()
{
    showResetNote(ResetNote::NotConfirmed);
}

void StatisticsDialog::setResetAllowed(bool allowed)
{
    // The flag is stored and the current note applied again, so the button reflects both. Example:
    // disallowed while no note is shown turns the button off; allowed again during a wait still
    // leaves it off.
    resetAllowed = allowed;
    showResetNote(resetNote);
}

void StatisticsDialog::showResetNote(ResetNote note)
{
    resetNote = note;
    // The button is on only when resets are allowed and no wait is running; a not-confirmed note
    // leaves it on, so the operator can try again.
    resetButton->setEnabled(resetAllowed && note != ResetNote::Waiting);
    switch (note) {
    case ResetNote::None:
        break;
    case ResetNote::Waiting:
        resetPendingLabel->setText(QString::fromUtf8(WaitingNote));
        break;
    case ResetNote::NotConfirmed:
        resetPendingLabel->setText(QString::fromUtf8(NotConfirmedNote));
        break;
    }
    // With no note the text is left as it was and only hidden; the retained size keeps the layout
    // still.
    resetPendingLabel->setVisible(note != ResetNote::None);
}

// A refusal is said until the dialog closes (not when the desktop merely hides it,
// as with a minimised window); a wait still going on stays shown.
void StatisticsDialog::hideEvent(QHideEvent *event)
{
    // A spontaneous hide comes from the window system, such as minimising, so only a hide the
    // program itself makes clears the refusal.
    if (!event->spontaneous() && resetNote == ResetNote::NotConfirmed)
        showResetNote(ResetNote::None);
    QDialog::hideEvent(event);
}

void StatisticsDialog::onJournalClicked()
{
    if (!journalWindow) {
        // The path is chosen only when the window is created; a setRunJournalFile() call after
        // that does not reach the existing window.
        const QString path = runsFilePath.isEmpty() ? RunCsv::defaultFilePath() : runsFilePath;
        // Parented to the dialog, which owns it and deletes it along with itself.
        journalWindow = new RunJournalWindow(path, m_services, this);
    }
    // Each click shows or raises the window and reads the file again.
    journalWindow->open();
}
