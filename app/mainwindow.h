#pragma once

#include "app/lineframer.h"
#include "app/panelenvironment.h"
#include "app/statisticsrecord.h"
#include "profiles/profile.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QSerialPort>
#include <QString>
#include <memory>

class LogDrawing;
class MainWindowUi;
class ProfileStore;
class StatisticsDialog;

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
    void setBackgroundPicture();
    void appendLog(const QString &text, bool error = false);

    // Link (mainwindow_link.cpp)
    // `shownText` replaces the command in the "sent" line (access codes are masked).
    void sendCommand(const QString &text, bool silent = false, const QString &shownText = QString());
    bool portIsOpen() const;
    void lockSending();
    void closePortAfterFailure();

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
    void runStartChain(bool boost, bool startSilent, bool showStopLook);
    void sendChainCommand(const QString &text, bool silent);
    void cancelChains();
    void handleRunEnd(const QString &line);
    void writeEstimate(const QString &line);
    void setRunningLook(bool running);
    void setModeLook(bool vacuum);
    void applyModeView(int newMode);
    void syncSettingsWidgets();
    bool isRunning() const;
    int workForStart() const;

    // Profiles (mainwindow_profiles.cpp)
    void openSelector(const QString &group, bool *openFlag);
    void onStoredProfileSaved(int oldIndex, const Profile &saved);
    void onStoredProfileRemoved(int oldIndex);
    void followLoadedProfile();
    void reloadLoadedProfile(const QString &message);
    void onProfileSaveFailed(const QString &filePath, const QString &reason);
    void onUnreadableProfileFileKept(const QString &copyPath);

    // Calibration (mainwindow_calibration.cpp)
    int chooseReferenceProfile(const QString &label, const QString &emptyMessage, int *oldWork);

    // Statistics (mainwindow_stats.cpp)
    bool handleStatisticsLine(const QString &line);
    void loadStatistics();
    void saveStatistics();
    void writeCollectedStatistics();

    // --- state -------------------------------------------------------------
    PanelEnvironment env;
    MainWindowUi *ui = nullptr;
    QSerialPort *serialPort = nullptr;
    LineFramer receiveBuffer; // bytes not yet cut into lines
    bool sendLocked = false;
    QElapsedTimer lastWrite; // when the last command went out
    bool compactLog = false;
    bool logInBatch = false;          // lines of one read: the view follows the end once, after the read
    LogDrawing *logDrawing = nullptr; // null when the log is drawn as before
    bool tooltipsEnabled = true;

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
    bool profileBoost = false;
    bool boostPending = false;
    int normalRepeat = 0;
    int boostRepeat = 0;
    int normalWork = 0;      // ms; 0 until SET WORK or a profile sets it
    int normalWorkMode = -1; // the mode normalWork was set in (its unit differs per mode)
    int boostWork = 0;       // ms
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
    bool startStopBusy = false;
    bool captionHold = false;

    QDateTime sessionStartDateTime;
    QDateTime firstStartDateTime;
    QDateTime lastResetDateTime;
    QDateTime periodStartDateTime;
    StatisticsDialog *statisticsDialog = nullptr; // created on first use, then kept

    // Sending
    bool noConnectionWarned = false;
    int lastIndicationSent = -1;
    QList<QPair<QString, bool>> deferredCommands; // chain steps and stops waiting for the send lock
    quint64 chainGeneration = 0;                  // bumped by a stop: pending chain steps lapse

    // Port health: a vanished device makes Qt report read errors in a tight loop
    QElapsedTimer portErrorWindow;
    int portErrorCount = 0;

    // Profile selectors open per group
    bool pasteSelectorOpen = false;
    bool fluxSelectorOpen = false;
};
