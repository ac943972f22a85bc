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
// waiting) the reset button is off and a note says the panel is waiting.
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

    // Waiting for the device to confirm a reset: button off, note shown.
    void setResetPending(bool pending);
    // The run journal the journal button opens (the per-user one unless set).
    void setRunJournalFile(const QString &path) { runsFilePath = path; }
    // The run journal's window once it was opened; null before.
    RunJournalWindow *runJournalWindow() const { return journalWindow; }

signals:
    // The access code as typed, never empty; the device decides whether it is right.
    void resetRequested(const QString &code);

public slots:
    void onResetClicked();
    void onJournalClicked();

private:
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
};
