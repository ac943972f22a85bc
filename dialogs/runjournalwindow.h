#pragma once

#include "dialogs/dialogservices.h"
#include "runs/runcsv.h"

#include <QDate>
#include <QElapsedTimer>
#include <QWidget>
#include <memory>

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class RunChartWidget;
class RunTableModel;

// The run journal of a date range: a chart of cycles and work time per day, the
// range's totals and its runs newest first, with an export of the range as CSV.
// The file is read off the GUI thread; the window stays usable meanwhile.
class RunJournalWindow : public QWidget
{
    Q_OBJECT
public:
    explicit RunJournalWindow(const QString &filePath, DialogServices services = {},
                              QWidget *parent = nullptr);
    ~RunJournalWindow() override;

    // Shows the window (raised when it is open already) and reads the file again.
    void open();
    void setRange(const QDate &from, const QDate &to);
    bool isReading() const { return m_job != nullptr; }
    const QList<RunRecord> &shownRuns() const { return m_runs; } // newest first

signals:
    void readFinished();

public slots:
    void onExportClicked();
    void reload();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Job;
    // Opens inside the available area of its screen, at the preferred size where
    // that fits.
    void fitScreen();
    // The columns at their contents' widths, or sharing the table's width when
    // those do not fit.
    void shareColumns();
    void finishRead(const std::shared_ptr<Job> &job);
    void showProgress();
    void stopReading();

    QString m_filePath;
    DialogServices m_services;
    QDateEdit *fromEdit = nullptr;
    QDateEdit *toEdit = nullptr;
    QPushButton *exportButton = nullptr;
    QPushButton *refreshButton = nullptr;
    QLabel *statusLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *totalsLabel = nullptr;
    RunChartWidget *chart = nullptr;
    QTableView *table = nullptr;
    RunTableModel *model = nullptr;
    QTimer *rangeDelay = nullptr;
    QTimer *progressTimer = nullptr;

    QList<RunRecord> m_runs;
    QDate m_from;
    QDate m_to;
    std::shared_ptr<Job> m_job;
    QElapsedTimer m_readClock;
};
