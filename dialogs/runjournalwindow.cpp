/*
 * Shows the run journal for a date range. Date edits, settled by rangeDelay, call setRange, which
 * calls reload. reload stops any earlier read and starts a Job whose QThread reads and sorts the
 * CSV rows, while progressTimer polls the job's byte count. When the thread finishes, finishRead
 * moves the rows into m_runs, which the table model points at, and refills the chart, totals and
 * status. Only m_job is current, and a finished signal from any other job is ignored.
 */
#include "dialogs/runjournalwindow.h"

#include "dialogs/columnshare.h"
#include "dialogs/runchartwidget.h"
#include "dialogs/titlewidth.h"
#include "runs/runseries.h"

#include <QAbstractTableModel>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

// The runs of the range as table rows, newest first.
class RunTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The model keeps a pointer, not a copy; the list must outlive the model, and a reset is
    // needed whenever the list's contents change, even at the same address.
    void setRuns(const QList<RunRecord> *runs)
    {
        beginResetModel();
        m_runs = runs;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent) const override
    {
        // A flat table: child indexes have no rows, and a model without a list shows none.
        return parent.isValid() || !m_runs ? 0 : int(m_runs->size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList titles{
            QStringLiteral("Начало"),    QStringLiteral("Конец"),        QStringLiteral("Запуск"),
            QStringLiteral("Окончание"), QStringLiteral("Режим"),        QStringLiteral("Профиль"),
            QStringLiteral("Работа"),    QStringLiteral("Повторы"),      QStringLiteral("Усиленная фаза"),
            QStringLiteral("Циклы"),     QStringLiteral("Время работы"), QStringLiteral("Порт"),
            QStringLiteral("ID прибора")};
        // Only horizontal display headers get titles here; everything else uses the base class's
        // default.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < titles.size())
            return titles.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_runs || !index.isValid())
            return {};
        const RunRecord &r = m_runs->at(index.row());
        // The numeric columns 6 to 10 are right-aligned.
        if (role == Qt::TextAlignmentRole && index.column() >= 6 && index.column() <= 10)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        // The tooltip repeats the display text, so a narrow cell can still be read in full.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        const QString time = QStringLiteral("dd.MM.yyyy HH:mm:ss");
        switch (index.column()) {
        case 0:
            return r.start.toString(time);
        case 1:
            return r.end.toString(time);
        case 2:
            return runStartText(r.startKind);
        case 3:
            return runEndText(r.endKind);
        case 4:
            return runModeText(r.mode);
        case 5:
            return r.hasProfile()
                       ? QStringLiteral("%1 (%2) — %3").arg(r.profileName, r.profileType, r.profileGroup)
                       : QStringLiteral("—");
        case 6:
            return r.normalWork;
        case 7:
            return r.normalRepeat;
        case 8:
            // Empty when the run had no boosted phase; otherwise shown as work × repeats.
            return r.boostWork ? QStringLiteral("%1 × %2").arg(*r.boostWork).arg(*r.boostRepeat) : QString();
        case 9:
            return r.cycles ? QString::number(*r.cycles) : QStringLiteral("—");
        case 10:
            return r.workTimeMs ? formatRunDuration(*r.workTimeMs) : QStringLiteral("—");
        case 11:
            return r.port;
        case 12:
            return r.deviceId;
        }
        return {};
    }

private:
    // Must match the thirteen header titles and the cases in data().
    static constexpr int ColumnCount = 13;
    const QList<RunRecord> *m_runs = nullptr;
};

namespace {

// Days counted inclusive of today: the opening range ends today and starts 29 days earlier.
constexpr int DefaultDays = 30;
// The size the window opens at where the screen has room for it: every column of
// a row shows on a 1280-pixel screen.
constexpr QSize PreferredSize(1180, 680);
// Room left around the window for the frame the window system draws: a title bar
// and thin borders.
constexpr QSize FrameRoom(16, 48);
// The progress bar appears only after half a second, so short reads never flash it.
constexpr int ProgressAfterMs = 500;
// How long the date edits must stay unchanged before the range is applied.
constexpr int RangeSettleMs = 300;

} // namespace

// One read of the file: shared with its thread, which fills `result`.
struct RunJournalWindow::Job
{
    // Set by the GUI thread and read by the reader; bytesDone goes the other way and is polled by
    // progressTimer, which is why both are atomic.
    std::atomic<bool> cancel{false};
    std::atomic<qint64> bytesDone{0};
    // Measured before the read starts; it is the denominator for the progress percentage.
    qint64 fileBytes = 0;
    // Written only by the reader thread, and read only after finishRead has waited for it.
    RunCsv::ReadResult result;
    // The thread object dies with the job, so every path that drops a job waits on the thread
    // first.
    std::unique_ptr<QThread> thread;
};

RunJournalWindow::RunJournalWindow(const QString &filePath, DialogServices services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_filePath(filePath), m_services(std::move(services))
{
    setWindowTitle(QStringLiteral("📒 Журнал работ"));
    // Closing only hides the window, so open() can show the same window again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    TitleWidth::keepTitleWhole(this);
    resize(PreferredSize);

    fromEdit = new QDateEdit(this);
    toEdit = new QDateEdit(this);
    for (QDateEdit *edit : {fromEdit, toEdit}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setDateRange(QDate(2000, 1, 1), QDate(2199, 12, 31));
    }
    fromEdit->setObjectName(QStringLiteral("fromDateEdit"));
    toEdit->setObjectName(QStringLiteral("toDateEdit"));
    const QDate today = QDate::currentDate();
    // For example, if today is the 31st, the range starts on the 2nd.
    m_from = today.addDays(1 - DefaultDays);
    m_to = today;
    fromEdit->setDate(m_from);
    toEdit->setDate(m_to);

    refreshButton = new QPushButton(QStringLiteral("🔄 Обновить"), this);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    exportButton = new QPushButton(QStringLiteral("Экспорт CSV…"), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));

    auto *rangeRow = new QHBoxLayout;
    rangeRow->addWidget(new QLabel(QStringLiteral("📅 С"), this));
    rangeRow->addWidget(fromEdit);
    rangeRow->addWidget(new QLabel(QStringLiteral("по"), this));
    rangeRow->addWidget(toEdit);
    rangeRow->addStretch();
    rangeRow->addWidget(refreshButton);
    rangeRow->addWidget(exportButton);

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setMaximumWidth(260);
    progressBar->hide();
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(statusLabel, 1);
    statusRow->addWidget(progressBar);

    totalsLabel = new QLabel(this);
    totalsLabel->setObjectName(QStringLiteral("totalsLabel"));
    totalsLabel->setWordWrap(true);
    totalsLabel->setTextFormat(Qt::PlainText);
    totalsLabel->setStyleSheet(QStringLiteral("font-weight: bold; color: #1e1e2e;"));

    chart = new RunChartWidget(this);
    chart->setObjectName(QStringLiteral("runChart"));
    model = new RunTableModel(this);
    table = new QTableView(this);
    table->setObjectName(QStringLiteral("runsTable"));
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    // Columns are measured by the first rows only: measuring a hundred thousand
    // would stall the window. They share the table's width whenever it changes.
    table->horizontalHeader()->setResizeContentsPrecision(100);
    // Viewport resizes reach eventFilter, which shares the columns again.
    table->viewport()->installEventFilter(this);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(chart);
    splitter->addWidget(table);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(rangeRow);
    layout->addLayout(statusRow);
    layout->addWidget(totalsLabel);
    layout->addWidget(splitter, 1);

    rangeDelay = new QTimer(this);
    rangeDelay->setSingleShot(true);
    rangeDelay->setInterval(RangeSettleMs);
    // The timer reads both edits when it fires, so a change to either one uses the current pair.
    connect(rangeDelay, &QTimer::timeout, this, [this] { setRange(fromEdit->date(), toEdit->date()); });
    // Each date change restarts the single-shot timer, so typing several digits leads to one
    // reload 300 ms after the last one.
    connect(fromEdit, &QDateEdit::dateChanged, rangeDelay, qOverload<>(&QTimer::start));
    connect(toEdit, &QDateEdit::dateChanged, rangeDelay, qOverload<>(&QTimer::start));
    progressTimer = new QTimer(this);
    progressTimer->setInterval(100);
    connect(progressTimer, &QTimer::timeout, this, &RunJournalWindow::showProgress);
    connect(refreshButton, &QPushButton::clicked, this, &RunJournalWindow::reload);
    connect(exportButton, &QPushButton::clicked, this, &RunJournalWindow::onExportClicked);

    // Shows an empty day grid for the default range before any read has run.
    chart->setDays(runsPerDay({}, m_from, m_to));
}

RunJournalWindow::~RunJournalWindow()
{
    // Waits for a running reader, so the thread has ended before the Job and the widgets go away.
    stopReading();
}

void RunJournalWindow::open()
{
    // Sizing and placing happen only when the window is hidden, so reopening a visible window
    // leaves it where it is.
    if (!isVisible())
        fitScreen();
    show();
    raise();
    activateWindow();
    // The file is read off this thread: the window shows at once, the rows follow.
    reload();
}

void RunJournalWindow::fitScreen()
{
    // The screen the window will show on: its opener's, or the one it last had.
    const QWidget *opener = parentWidget() ? parentWidget()->window() : nullptr;
    // Without an opener, the window's current screen is used; with no screen at all, the size and
    // position stay unchanged.
    QScreen *screen = opener ? opener->screen() : this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The room is at least 1×1, so the bounds below stay positive even on a tiny screen.
    const QSize room = (available.size() - FrameRoom).expandedTo(QSize(1, 1));
    // For example, a 1024×728 free area gives room 1008×680, so the window opens at 1008×680
    // unless its minimum hint is larger, and that too is capped at the room.
    resize(PreferredSize.boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room)));
    // Centred over its opener (or the screen), then moved in wholly.
    QRect placed(QPoint(), size() + FrameRoom);
    placed.moveCenter(opener ? opener->frameGeometry().center() : available.center());
    // The size is bounded by the room, so the placed width never exceeds the available width and
    // the clamp's upper bound is never below its lower one.
    placed.moveLeft(std::clamp(placed.left(), available.left(), available.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), available.top(), available.bottom() + 1 - placed.height()));
    move(placed.topLeft());
}

void RunJournalWindow::shareColumns()
{
    QHeaderView *header = table->horizontalHeader();
    const QAbstractItemView *view = table; // the contents' widths are public there
    QList<int> natural;
    QList<int> least;
    for (int column = 0; column < header->count(); ++column) {
        // The header's hint is a column's least width; its natural width is the larger of that and
        // its contents.
        least.append(header->sectionSizeHint(column));
        natural.append(std::max(least.last(), view->sizeHintForColumn(column)));
    }
    const QList<int> widths = shareColumnWidths(natural, least, table->viewport()->width());
    for (int column = 0; column < widths.size(); ++column)
        header->resizeSection(column, widths.at(column));
}

bool RunJournalWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only width changes share the columns again; a resize in height alone leaves them as they
    // are.
    if (watched == table->viewport() && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent *>(event)->size().width() !=
            static_cast<QResizeEvent *>(event)->oldSize().width())
        shareColumns();
    // The base result is returned, so the resize still reaches the viewport.
    return QWidget::eventFilter(watched, event);
}

void RunJournalWindow::setRange(const QDate &from, const QDate &to)
{
    // Stops a pending settle timer, so the same dates are not applied a second time.
    rangeDelay->stop();
    if (fromEdit->date() != from || toEdit->date() != to) {
        // Signals are blocked so that setting the edits does not restart rangeDelay and cause a
        // second reload.
        const QSignalBlocker blockFrom(fromEdit);
        const QSignalBlocker blockTo(toEdit);
        fromEdit->setDate(from);
        toEdit->setDate(to);
    }
    m_from = from;
    m_to = to;
    reload();
}

void RunJournalWindow::stopReading()
{
    if (!m_job)
        return;
    m_job->cancel = true;
    // Blocks until the thread returns; how soon depends on RunCsv::read noticing the cancel flag.
    m_job->thread->wait();
    // Dropping m_job makes a still-queued finished signal from this job fail the check in reload's
    // handler.
    m_job.reset();
    progressTimer->stop();
    progressBar->hide();
}

void RunJournalWindow::reload()
{
    stopReading();
    // A reversed range shows an empty table, chart and totals, and no read is started.
    if (m_to < m_from) {
        m_runs.clear();
        // setRuns is called again even though the pointer is the same, so the model resets after
        // the clear.
        model->setRuns(&m_runs);
        chart->setDays({});
        totalsLabel->clear();
        statusLabel->setText(
            QStringLiteral("⚠️ Начало периода позже его конца"));
        exportButton->setEnabled(false);
        return;
    }
    auto job = std::make_shared<Job>();
    job->fileBytes = QFileInfo(m_filePath).size();
    RunCsv::ReadOptions options;
    options.from = m_from;
    options.to = m_to;
    options.cancel = &job->cancel;
    options.bytesDone = &job->bytesDone;
    // The thread gets a raw pointer; the Job outlives the thread because stopReading and
    // finishRead both wait on it before releasing the job.
    Job *raw = job.get();
    // A local copy of the path, so the thread never reads a member of the window.
    const QString path = m_filePath;
    job->thread.reset(QThread::create([raw, path, options] {
        raw->result = RunCsv::read(path, options);
        // Newest first; of two runs started in the same second the later row first.
        QList<RunRecord> &records = raw->result.records;
        // Sorts (time, row) pairs and then moves each record once, so no record is copied during
        // the sort.
        std::vector<std::pair<qint64, qsizetype>> order;
        order.reserve(size_t(records.size()));
        for (qsizetype i = 0; i < records.size(); ++i)
            order.emplace_back(records[i].start.toMSecsSinceEpoch(), i);
        std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
            // For example, two runs starting in the same millisecond at rows 4 and 7 come out with
            // row 7 first.
            return a.first != b.first ? a.first > b.first : a.second > b.second;
        });
        QList<RunRecord> sorted;
        sorted.reserve(records.size());
        for (const auto &entry : order)
            sorted.append(std::move(records[entry.second]));
        records = std::move(sorted);
    }));
    // A weak pointer, so the connection does not keep a dropped job alive.
    const std::weak_ptr<Job> weak = job;
    connect(job->thread.get(), &QThread::finished, this, [this, weak] {
        // finished is emitted in the reader thread and reaches this window through the event
        // queue, possibly after reload has replaced m_job; only the current job is finished.
        if (const std::shared_ptr<Job> finished = weak.lock(); finished && finished == m_job)
            finishRead(finished);
    });
    // Stored before start, so the finished handler can always match its own job.
    m_job = job;
    exportButton->setEnabled(false);
    statusLabel->setText(QStringLiteral("⏳ Чтение журнала…"));
    // Times the read, for the ProgressAfterMs delay.
    m_readClock.start();
    progressTimer->start();
    job->thread->start();
}

void RunJournalWindow::showProgress()
{
    if (!m_job || m_readClock.elapsed() < ProgressAfterMs)
        return;
    // An empty or missing file counts as 1 byte, so there is no division by zero; for example, 20
    // MB read of 50 MB gives 40.
    const qint64 total = std::max<qint64>(1, m_job->fileBytes);
    // Capped at 100 in case the file grows while it is being read.
    progressBar->setValue(int(std::min<qint64>(100, m_job->bytesDone.load() * 100 / total)));
    progressBar->show();
}

void RunJournalWindow::finishRead(const std::shared_ptr<Job> &job)
{
    // finished can be emitted before the thread has fully returned; waiting here makes it safe to
    // read result and destroy the thread.
    job->thread->wait();
    m_job.reset();
    progressTimer->stop();
    progressBar->hide();

    RunCsv::ReadResult &result = job->result;
    // The records are moved rather than copied; the model's pointer stays the same, and setRuns
    // resets its rows.
    m_runs = std::move(result.records);
    model->setRuns(&m_runs);
    // Called after the rows arrive, because the natural widths come from the column contents.
    shareColumns();
    chart->setDays(runsPerDay(m_runs, m_from, m_to));

    const RunTotals totals = runTotals(m_runs);
    QStringList ends;
    // Only end kinds that occurred are listed, in the order of their values.
    for (int kind = 0; kind < RunEndCount; ++kind) {
        if (totals.byEnd[std::size_t(kind)] > 0)
            ends << QStringLiteral("%1: %2")
                        .arg(runEndText(RunEnd(kind)))
                        .arg(totals.byEnd[std::size_t(kind)]);
    }
    totalsLabel->setText(
        QStringLiteral("🚀 Запусков: %1   🔄 Циклов: %2   ⏱ Время работы: %3\n%4")
            .arg(totals.runs)
            .arg(totals.cycles)
            .arg(formatRunDuration(totals.workTimeMs))
            .arg(ends.isEmpty() ? QStringLiteral("Работ за период нет") : ends.join(QStringLiteral(" · "))));

    // Priority: a read error, then skipped rows, then a missing file; otherwise the status is
    // cleared.
    if (!result.error.isEmpty())
        statusLabel->setText(QStringLiteral("❌ Журнал не прочитан: ") + result.error);
    else if (result.skipped > 0)
        statusLabel->setText(
            QStringLiteral("⚠️ Пропущено повреждённых строк: %1")
                .arg(result.skipped));
    else if (result.missing)
        statusLabel->setText(QStringLiteral("📒 Журнал пока пуст"));
    else
        statusLabel->clear();
    exportButton->setEnabled(true);
    emit readFinished();
}

void RunJournalWindow::onExportClicked()
{
    // No export while a read is running, since m_runs is about to be replaced.
    if (m_job)
        return;
    // Suggests a file in the home folder named after the range, using ISO dates.
    const QString suggested = QDir::home().filePath(
        QStringLiteral("runs-%1-%2.csv")
            .arg(m_from.toString(QStringLiteral("yyyy-MM-dd")), m_to.toString(QStringLiteral("yyyy-MM-dd"))));
    const QString path = m_services.ask().getSaveFileName(this, QStringLiteral("Экспорт CSV"), suggested,
                                                          QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // The file keeps the journal's order: oldest first.
    QList<RunRecord> rows = m_runs;
    // The export works on a reversed copy, so m_runs keeps the table's newest-first order.
    std::reverse(rows.begin(), rows.end());
    QString error;
    // On failure, a warning names the path in native separators together with the writer's error
    // text.
    if (!RunCsv::writeFile(path, rows, &error)) {
        m_services.ask().warning(
            this, QStringLiteral("Ошибка"),
            QStringLiteral("Не удалось сохранить файл %1: %2").arg(QDir::toNativeSeparators(path), error));
        return;
    }
    // The status reports how many rows were written and where.
    statusLabel->setText(
        QStringLiteral("✅ Сохранено строк: %1 — %2").arg(rows.size()).arg(QDir::toNativeSeparators(path)));
}
