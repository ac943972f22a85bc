// Construction, destruction, the two layouts and the event log.
#include "app/mainwindow.h"

#include "app/activityfilter.h"
#include "app/buttonlooks.h"
#include "app/elidedcombotext.h"
#include "app/logdrawing.h"
#include "app/logemojiface.h"
#include "app/logmenu.h"
#include "app/mainwindowui.h"
#include "device/devicelink.h"
#include "device/devicemirror.h"
#include "device/runcontrol.h"
#include "dialogs/buttondimming.h"
#include "dialogs/profileselectordialog.h"
#include "dialogs/statisticsdialog.h"
#include "dialogs/supervisorcontrol.h"
#include "journal/dayjournal.h"
#include "profiles/profilestore.h"
#include "supervisor/supervisorlock.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

MainWindow::MainWindow(QWidget *parent) : MainWindow(PanelEnvironment::defaults(), parent) {}

MainWindow::MainWindow(const PanelEnvironment &environment, QWidget *parent)
    : QMainWindow(parent), env(environment), ui(new MainWindowUi)
{
    if (!env.prompts)
        env.prompts = std::make_shared<QtPrompts>();

    ui->setupUi(this);
    // The device core first: everything after it may log, and a log line names the
    // open port.
    mirror = new DeviceMirror(this);
    link = new DeviceLink(*env.timeSource, env.portLister(), env.journalClock, this);
    runControl = new RunControl(*env.timeSource, *link, *mirror, env.runsFilePath, this);
    setUpRunControl();
    // Buttons with a look of their own (here and in the dialogs) dim while disabled.
    ButtonDimming::install();
    indicationText = new ElidedComboText(ui->indicationComboBox);
    startJournal();
    setUpSupervisorLock();
    ui->tooltipCheckBox->setChecked(true);
    showNoDeviceLayout();

    // Controls sit at fixed places and may overlap: these three are drawn on top.
    ui->connectionGroup->raise();
    ui->modeToggleButton->raise();
    ui->startStopButton->raise();

    mirror->sessionStartDateTime = env.timeSource->now();
    mirror->loadStatistics();

    ui->idDisplayLabel->setText(QStringLiteral("ID: ---"));
    ui->idDisplayLabel->setStyleSheet(QString::fromUtf8(Looks::IdLabelStartStyle));
    setBackgroundPicture();

    ui->compactLogCheckBox->setChecked(false);
    connect(ui->compactLogCheckBox, &QCheckBox::toggled, this, &MainWindow::onCompactLogToggled);

    ui->soundCheckBox->setEnabled(false);
    ui->autonomousButton->hide();
    setRunningLook(false);
    setModeLook(false);
    setWindowTitle(QStringLiteral("Ruziro Rudi"));
    ui->logTextEdit->setReadOnly(true);
    // Nothing edits the log, so an undo history would only keep a second copy of
    // every line.
    ui->logTextEdit->document()->setUndoRedoEnabled(false);
    logMenu = new LogMenu(
        ui->logTextEdit, env.prompts, [this](const QString &text, bool error) { appendLog(text, error); },
        this);
    logDrawing = new LogDrawing(ui->logTextEdit);
    LogEmojiFace::apply(ui->logTextEdit);

    setUpLinkWatch();
    appendLog(QStringLiteral("Приложение запущено. Нажмите 'Обновить' для поиска COM-портов"));
    on_refreshPortsButton_clicked();

    profileStore = new ProfileStore(env.profileFilePath);
    connect(profileStore, &ProfileStore::saveFailed, this, &MainWindow::onProfileSaveFailed);
    connect(profileStore, &ProfileStore::unreadableFileKept, this, &MainWindow::onUnreadableProfileFileKept);
    if (!profileStore->loadProblem().isEmpty())
        appendLog(QStringLiteral("⚠️ Файл профилей ") + env.profileFilePath +
                  QStringLiteral(" прочитан не полностью (") + profileStore->loadProblem() +
                  QStringLiteral("); перед первым изменением будет сохранена его копия"));
    currentProfileIndex = -1;
    ui->selectedProfileLabel->setText(QStringLiteral("Профиль: ---"));
    ui->selectedProfileLabel->setStyleSheet(QString::fromUtf8(Looks::NoProfileLabelStyle));
    ui->profileIconLabel->clear();

    appendLog(QStringLiteral("📦 Нажмите 'Подключиться' для соединения с прибором"));
    // A run an earlier panel could not end (killed, crashed) is said after the start
    // lines, which keep their order.
    runControl->recoverInterruptedRuns();
}

MainWindow::~MainWindow()
{
    shutDown();
    // The core goes first: nothing it says may reach a window being taken apart.
    delete runControl;
    runControl = nullptr;
    delete link;
    link = nullptr;
    delete ui;
    ui = nullptr;
    delete profileStore;
    profileStore = nullptr;
    // The journal writes its last lines as it goes.
    delete journal;
    journal = nullptr;
}

void MainWindow::shutDown()
{
    if (shutDownDone)
        return;
    shutDownDone = true;
    runControl->runEnded(RunEnd::PanelClosed);
    // SAVESTATS reaches the device, which stores its counters before the port closes.
    link->saveStatisticsAndClose();
    mirror->writeCollectedStatistics();
    mirror->saveStatistics();
}

void MainWindow::showNoDeviceLayout()
{
    ui->connectionGroup->show();
    for (QWidget *w :
         {static_cast<QWidget *>(ui->modeToggleButton), static_cast<QWidget *>(ui->startStopButton),
          static_cast<QWidget *>(ui->profilesGroup), static_cast<QWidget *>(ui->pauseRepeatBlock),
          static_cast<QWidget *>(ui->requestCommandsGroup), static_cast<QWidget *>(ui->settingsGroup),
          static_cast<QWidget *>(ui->idGroup), static_cast<QWidget *>(ui->clearLogButton),
          static_cast<QWidget *>(ui->compactLogCheckBox), static_cast<QWidget *>(ui->statsButton),
          static_cast<QWidget *>(ui->autonomousButton)})
        w->hide();
    readyLayoutShown = false;
    updateControlsEnabled();
    setWindowTitle(QStringLiteral("Ruziro Rudi — подключите прибор"));
}

void MainWindow::showReadyLayout()
{
    for (QWidget *w :
         {static_cast<QWidget *>(ui->connectionGroup), static_cast<QWidget *>(ui->modeToggleButton),
          static_cast<QWidget *>(ui->startStopButton), static_cast<QWidget *>(ui->profilesGroup),
          static_cast<QWidget *>(ui->pauseRepeatBlock), static_cast<QWidget *>(ui->requestCommandsGroup),
          static_cast<QWidget *>(ui->settingsGroup), static_cast<QWidget *>(ui->idGroup),
          static_cast<QWidget *>(ui->logTextEdit), static_cast<QWidget *>(ui->clearLogButton),
          static_cast<QWidget *>(ui->compactLogCheckBox), static_cast<QWidget *>(ui->statsButton),
          static_cast<QWidget *>(ui->autonomousButton)})
        w->show();
    readyLayoutShown = true;
    updateControlsEnabled();
    setWindowTitle(QStringLiteral("Ruziro Rudi"));
}

void MainWindow::setBackgroundPicture()
{
    const QPixmap picture(QStringLiteral(":/images/background.png"));
    if (picture.isNull())
        return;
    // Scaled for the screen's pixels, so a scaled screen shows it sharp; the tile
    // stays the window's size in the layout's pixels.
    const qreal ratio = devicePixelRatioF();
    QPixmap scaled = picture.scaled(size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setBrush(group, QPalette::Window, QBrush(scaled));
    setPalette(p);
}

void MainWindow::on_tooltipCheckBox_toggled(bool checked)
{
    tooltipsEnabled = checked;
    ui->setTooltips(checked);
    indicationText->setTooltipsShown(checked);
    updateProfileCaptionTooltip();
}

// Every line goes in as plain text in a paragraph of its own: device lines and
// names from the profile file must show exactly as they are, never as markup.
void MainWindow::appendLog(const QString &text, bool error)
{
    QString line;
    if (!text.isEmpty())
        line = error ? QStringLiteral("❌ ") + text : text;

    QScrollBar *bar = ui->logTextEdit->verticalScrollBar();
    const bool follow = !logInBatch && bar->value() >= bar->maximum();
    QTextDocument *document = ui->logTextEdit->document();
    QTextCursor cursor(document);
    // One edit: the new paragraph is laid out once, and the end is found without
    // measuring the last line again.
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (!document->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(line, QTextCharFormat());
    cursor.endEditBlock();
    if (follow)
        bar->setValue(bar->maximum());
    if (journal)
        journal->append(portIsOpen() ? link->openPortName() : QStringLiteral("-"), line);
}

void MainWindow::startJournal()
{
    if (env.journalFolder.isEmpty())
        return;
    journal = new DayJournal({env.journalFolder, env.journalClock, DayJournal::retentionDaysSetting(),
                              DayJournal::DefaultMaxKeptLines, 1000},
                             this);
    connect(journal, &DayJournal::writeFailed, this, [this](const QString &reason) {
        appendLog(QStringLiteral("Журнал не записывается (") + reason +
                      QStringLiteral("); строки ждут в памяти, запись повторяется"),
                  true);
    });
    connect(journal, &DayJournal::writeResumed, this, [this](qint64 lost) {
        appendLog(lost > 0 ? QStringLiteral("✅ Журнал снова записывается; потеряно строк: %1").arg(lost)
                           : QStringLiteral("✅ Журнал снова записывается"));
    });
    connect(journal, &DayJournal::expiredFilesRemoved, this, [this](int count, int days) {
        appendLog(
            QStringLiteral(
                "🧹 Удалено старых файлов журнала: %1 (старше %2 дн.)")
                .arg(count)
                .arg(days));
    });
}

void MainWindow::onCompactLogToggled(bool checked)
{
    compactLog = checked;
    appendLog(checked ? QStringLiteral("🧹 Компактный лог включен")
                      : QStringLiteral("🧹 Подробный лог включен"));
}

void MainWindow::on_clearLogButton_clicked()
{
    ui->logTextEdit->clear();
    appendLog(QStringLiteral("🧹 Лог очищен"));
}
