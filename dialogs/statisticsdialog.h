#pragma once

#include "dialogs/dialogservices.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class RunJournalWindow;

// Shows the usage counters and dates the main window holds, and passes on the
// operator's request to reset them. It keeps no statistics of its own: the values
// are a snapshot of the last updateStatistics() (or zeros after a reset request).
// From a request until the main window hears the device's answer (or gives up
// waiting) the reset button is off and a note says the panel is waiting; a request
// the device did not confirm stays said there until the dialog closes or the next
// request starts. The note keeps its place while hidden, so the counters never move.
class StatisticsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit StatisticsDialog(QWidget *parent = nullptr, DialogServices services = {});

    // Counters are 64-bit: a long-lived device's work time in milliseconds does not
    // fit 32 bits.
    void updateStatistics(qint64 totalCycles, qint64 totalWorkTimeMs, qint64 startCount, qint64 stopCount,
                          const QDateTime &sessionStart, const QDateTime &firstStart,
                          const QDateTime &periodStart);

    // Waiting for the device to confirm a reset: button off, note shown. Not
    // pending: the note goes (a confirmation, also a late one).
    void setResetPending(bool pending);
    // The wait ended without the device's confirmation: the note says so.
    void setResetNotConfirmed();
    // Whether the device can take a reset now (it cannot while the link is lost).
    void setResetAllowed(bool allowed);
    // The run journal the journal button opens (the per-user one unless set).
    void setRunJournalFile(const QString &path) { runsFilePath = path; }
    // The run journal's window once it was opened; null before.
    RunJournalWindow *runJournalWindow() const { return journalWindow; }

signals:
    // The access code as typed, never empty; the device decides whether it is right.
    void resetRequested(const QString &code);
    // The box asking for the reset's access code opens (true) or closes (false).
    void codeDialogOpen(bool open);

public slots:
    void onResetClicked();
    void onJournalClicked();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    enum class ResetNote
    {
        None,
        Waiting,
        NotConfirmed,
    };
    void showResetNote(ResetNote note);
    QLabel *valueLabel(const char *objectName, const QString &text, const QString &style);

    DialogServices m_services;

    QLabel *startCountLabel = nullptr;
    QLabel *stopCountLabel = nullptr;
    QLabel *cyclesLabel = nullptr;
    QLabel *workTimeLabel = nullptr;
    QLabel *firstStartLabel = nullptr;
    QLabel *periodStartLabel = nullptr;
    QLabel *sessionTimeLabel = nullptr;
    QLabel *resetPendingLabel = nullptr;
    QString runsFilePath;
    QPushButton *journalButton = nullptr;
    RunJournalWindow *journalWindow = nullptr; // created on first use, then kept
    QPushButton *resetButton = nullptr;
    QPushButton *closeButton = nullptr;
    ResetNote resetNote = ResetNote::None;
    bool resetAllowed = true;
};
