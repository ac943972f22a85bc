#pragma once

#include "app/lineframer.h"
#include "app/panelenvironment.h"
#include "app/sheetbatch.h"
#include "app/statisticsrecord.h"
#include "profiles/profile.h"
#include "runs/runrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QSerialPort>
#include <QString>
#include <memory>

class DeviceDateWatch;
class ElidedComboText;
class LinkWatcher;
class DayJournal;
class LogMenu;
class LogDrawing;
class MainWindowUi;
class NoAnswerWatch;
class ProfileStore;
class QLabel;
class RunBook;
class StatisticsDialog;
class SupervisorControl;
class SupervisorLock;

// Why the panel closes its port; every close goes through MainWindow::closeLink.
enum class LinkClose
{
    ByOperator, // «Отключиться»
    ByFault,    // the line to the device is gone
};

// The panel's one window. It owns all run-time state: the widget tree, the serial
// port, the receive buffer, the mirror of the device's settings, the loaded profile
// with its dose plan, the statistics and the profile store. Its code is split by
// concern over mainwindow*.cpp; handlers are connected by name when the tree is built.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    // The same window with its outside world replaced (tests, tools).
    explicit MainWindow(const PanelEnvironment &environment, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The close routine: books an open run, tells the device to store its counters
    // (SAVESTATS), closes the port and saves the statistics record. Runs once; the
    // end of a session calls it before the destructor does.
    void shutDown();

public slots:
    // Loads a profile into the dose plan and the work/repeat spin boxes.
    void applyProfile(const Profile &profile);
    // Drops the loaded profile.
    void resetProfile();

private slots:
    // Connection
    void on_refreshPortsButton_clicked();
    void on_connectPortButton_clicked();
    void on_disconnectPortButton_clicked();
    void readSerialData();
    void onPortErrorOccurred(QSerialPort::SerialPortError error);

    // Commands
    void on_getSettingsButton_clicked();
    void on_helpButton_clicked();
    void on_idAccessSendButton_clicked();
    void on_idWriteSendButton_clicked();
    void on_setWorkButton_clicked();
    void on_setPauseButton_clicked();
    void on_setResetButton_clicked();
    void on_setRepeatButton_clicked();
    void on_soundCheckBox_toggled(bool checked);
    void on_soundTestButton_clicked();
    void on_soundStatusButton_clicked();
    void on_setIdleTimeoutButton_clicked();
    void on_idleTimeoutSpinBox_valueChanged(int value);
    void on_applyIndicationButton_clicked();

    // Cycles and modes
    void on_startStopButton_clicked();
    void on_modeToggleButton_clicked();
    void on_workSpinBox_valueChanged(int value);
    void on_repeatSpinBox_valueChanged(int value);
    void on_autonomousButton_clicked();

    // Profiles and calibration
    void on_pasteButton_clicked();
    void on_fluxButton_clicked();
    void on_correctionButton_clicked();
    void on_calcByAreaButton_clicked();

    // Event log, tooltips, statistics
    void on_clearLogButton_clicked();
    void onCompactLogToggled(bool checked);
    void on_tooltipCheckBox_toggled(bool checked);
    void on_statsButton_clicked();
    void onStatisticsResetRequested(const QString &code);

private:
    friend class MainWindowProbe; // tests read the state the operator cannot see

    // Shell (mainwindow.cpp)
    void showNoDeviceLayout();
    void showReadyLayout();
    // The one place that decides which controls take a press, from the link's
    // state and the supervisor lock.
    void updateControlsEnabled();
    // The supervisor lock, its status-bar button and the watch on the operator's input.
    void setUpSupervisorLock();
    // Whether the device can hear a command now; the condition every device
    // command's control follows.
    bool deviceCommandsAllowed() const;
    void setBackgroundPicture();
    void appendLog(const QString &text, bool error = false);
    void startJournal();

    // Link (mainwindow_link.cpp)
    // After each command the next waits this long; commands meeting it are dropped.
    static constexpr int SendLockMs = 200;
    // `shownText` replaces the command in the "sent" line (access codes are masked).
    void sendCommand(const QString &text, bool silent = false, const QString &shownText = QString());
    bool portIsOpen() const;
    void lockSending();
    // The one way the port is closed: a stop still waiting for the send lock goes
    // out first, nothing queued for a run goes out afterwards, and the panel shows
    // no run it can no longer follow.
    void closeLink(LinkClose reason);
    void closePortAfterFailure();

    // Reconnecting, the remembered port, the no-answer label (mainwindow_reconnect.cpp)
    void setUpLinkWatch();
    QList<PortIdentity> listPorts() const;
    // Lists the ports in portsCombo and selects `choice` while it is listed.
    void showPortList(const QString &choice);
    int portToPreselect(const QString &previousChoice) const;
    bool openSerialPort(const QString &portName);
    void beginSession(const PortIdentity &port);
    void runConnectSequence();
    void noteDeviceAnswered();
    void onDeviceRestarted();
    void startWaitingForDevice();
    void stopWaitingForDevice();
    void onLostDeviceFound(const PortIdentity &port);
    void onNoAnswerChanged(bool silent);
    void onLocalDateChanged();

    // Reports (mainwindow_reports.cpp)
    bool isHiddenFromLog(const QString &line) const;
    void interpretLine(const QString &line);
    bool handleControlModeLine(const QString &line);
    void applySettingsLine(const QString &line);
    void applyAutonomousLook();
    void applyLinkLook();

    // Cycles (mainwindow_cycle.cpp)
    void startRun();
    void stopRun();
    void startLoadedPlan();
    void runStartChain(int work, int repeat, bool boost, bool startSilent, bool showStopLook);
    void sendChainCommand(const QString &text, bool silent);
    void cancelChains();
    void handleRunEnd(const QString &line);
    // What the device was last told
    void noteToldDevice(const QString &command);
    void takeRunPairFromDevice();
    void writeEstimate(const QString &line);
    void setRunningLook(bool running);
    void setModeLook(bool vacuum);
    void applyModeView(int newMode);
    void syncSettingsWidgets();
    bool isRunning() const;

    // Profiles (mainwindow_profiles.cpp)
    void openSelector(const QString &group, bool *openFlag);
    void showLoadedProfileCaption(const QString &caption);
    void updateProfileCaptionTooltip();
    void onStoredProfileSaved(int oldIndex, const Profile &saved);
    void onStoredProfileRemoved(int oldIndex);
    void followLoadedProfile();
    void reloadLoadedProfile(const QString &message);
    void onProfileSaveFailed(const QString &filePath, const QString &reason);
    void onUnreadableProfileFileKept(const QString &copyPath);

    // Calibration (mainwindow_calibration.cpp)
    int chooseReferenceProfile(const QString &label, const QString &emptyMessage, int *oldWork);
    QString keepCalibrationCopy(bool areaTool);

    // Run journal (mainwindow_runs.cpp)
    void runStarted(RunStart kind);
    void followRunInStateLine(bool idle, bool working);
    // The one hook for every end of a run.
    void runEnded(RunEnd kind);
    void runBoostStarted();
    void keepOpenRun(const QString &error, bool kept);
    void recoverInterruptedRuns();

    // Statistics (mainwindow_stats.cpp)
    bool handleStatisticsLine(const QString &line);
    void loadStatistics();
    void saveStatistics();
    void sendStatisticsReset(const QString &code, quint64 generation);
    void statisticsResetNotConfirmed();
    void writeCollectedStatistics();

    // --- state -------------------------------------------------------------
    PanelEnvironment env;
    MainWindowUi *ui = nullptr;
    ElidedComboText *indicationText = nullptr; // owned by indicationComboBox
    QSerialPort *serialPort = nullptr;
    LineFramer receiveBuffer; // bytes not yet cut into lines
    bool sendLocked = false;
    QElapsedTimer lastWrite;   // when the last command went out
    bool shutDownDone = false; // the close routine has run
    bool compactLog = false;
    bool logInBatch = false;          // lines of one read: the view follows the end once, after the read
    LogDrawing *logDrawing = nullptr; // null when the log is drawn as before
    SheetBatch sheets;                // the looks' style sheets; held while a read is handled
    bool tooltipsEnabled = true;
    DayJournal *journal = nullptr; // every shown log line, with its time and port, in a file per day
    LogMenu *logMenu = nullptr;    // the log's context menu: save and copy the whole log

    // Mirror of the device's settings
    int dispenserWork = 1000; // ms
    int vacuumWork = 30000;
    int pauseSeconds = 1;
    int resetMs = 1000;
    int repeatCount = 2; // 0 = endless
    int mode = 0;        // 0 dispenser, 1 vacuum
    int indicationMode = 0;
    bool soundOn = true;
    int reminderMinutes = 20; // 0 = off

    ProfileStore *profileStore = nullptr;
    int currentProfileIndex = -1;
    Profile
        loadedProfile; // the stored profile currentProfileIndex names, to find it after the store re-sorts

    // Dose plan
    bool profileApplying = false;
    bool settingsReportApplying = false; // a report's mode line is filling the widgets
    bool profileBoost = false;
    bool boostPending = false;
    int normalRepeat = 0;
    int boostRepeat = 0;
    int normalWork = 0; // ms
    int boostWork = 0;  // ms
    bool boostPhase = false;

    // Statistics, held in 64 bits so a long-lived device never wraps
    qint64 totalCycles = 0;
    qint64 totalWorkTime = 0; // ms
    qint64 startCount = 0;
    qint64 stopCount = 0;
    // Inside a read the saves are collected and written once after its last line.
    bool statisticsCollecting = false;
    StatisticsRecord::Batch statisticsBatch;

    // Run bookkeeping
    int runNormalRepeat = 0;
    int runBoostRepeat = 0;
    int runNormalWork = 0; // the work values the current run's chains sent
    int runBoostWork = 0;
    bool runPairCaptured = false;     // a start from the panel has set the run's pair
    bool deviceSettingsKnown = false; // the mirror holds what the device reported on this connection
    bool startStopBusy = false;
    bool captionHold = false;
    quint64 clickLockGeneration = 0; // a closed link ends the click lock; its old timer then lapses
    bool boostChainOpen = false;     // the boost chain's START has not gone out yet
    bool closingLink = false;

    // Run journal
    std::unique_ptr<RunBook> runBook;
    bool runJournalFailing = false;
    bool openRunFailing = false;    // the open run could not be kept beside the journal
    bool deviceButtonClick = false; // the start/stop handler runs for the device's button
    QString reportedDeviceId;       // as the settings report showed it

    QDateTime sessionStartDateTime;
    QDateTime firstStartDateTime;
    QDateTime lastResetDateTime;
    QDateTime periodStartDateTime;
    StatisticsDialog *statisticsDialog = nullptr; // created on first use, then kept

    // A statistics reset waiting for the device's confirmation
    bool statisticsResetPending = false;
    quint64 statisticsResetGeneration = 0; // each request's wait lapses with the next

    // Sending
    bool noConnectionWarned = false;
    int lastIndicationSent = -1;
    QList<QPair<QString, bool>> deferredCommands; // chain steps and stops waiting for the send lock
    quint64 chainGeneration = 0;                  // bumped by a stop: pending chain steps lapse

    // The link watch: the device behind the open port, the wait for it after a lost
    // link, and the deadline for its answers
    QList<PortIdentity> listedPorts; // as the last listing found them, with identities
    PortIdentity connectedPort;      // the port of the current (or last lost) connection
    bool connectAnswered = false;    // a line arrived on this connection: the port is remembered
    bool connectSequencePending = false;
    LinkWatcher *linkWatcher = nullptr;
    NoAnswerWatch *noAnswerWatch = nullptr;
    QLabel *noAnswerLabel = nullptr;

    // A lost link: from the loss until the device is back or the operator presses
    // «Отключиться». The device cannot hear a command meanwhile.
    bool linkLost = false;
    QLabel *linkLostLabel = nullptr; // says so in the status bar
    bool readyLayoutShown = false;   // «Отключиться» has something to end

    // The date the device was last told, watched across midnight
    DeviceDateWatch *deviceDate = nullptr;

    // Port health: a vanished device makes Qt report read errors in a tight loop
    QElapsedTimer portErrorWindow;
    int portErrorCount = 0;

    // The supervisor lock: while it is locked, what changes the dose or what the
    // device holds is refused
    SupervisorLock *supervisorLock = nullptr;
    SupervisorControl *supervisorControl = nullptr;

    // Profile selectors open per group
    bool pasteSelectorOpen = false;
    bool fluxSelectorOpen = false;
};
