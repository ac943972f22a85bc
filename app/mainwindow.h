#pragma once

#include "app/panelenvironment.h"
#include "app/sheetbatch.h"
#include "profiles/profile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QTextCursor>
#include <memory>

class DeviceLink;
class DeviceMirror;
class ElidedComboText;
class DayJournal;
class LogMenu;
class LogDrawing;
class MainWindowUi;
class ProfileStore;
class QLabel;
class RunControl;
class StatisticsDialog;
class SupervisorControl;
class SupervisorLock;

// Why the panel closes its port; every close goes through MainWindow::closeLink.
enum class LinkClose
{
    ByOperator, // «Отключиться»
    ByFault,    // the line to the device is gone
};

// The panel's one window. It owns the widget tree and the device core it binds to
// it: the link to the device, the mirror of the device's settings and statistics,
// and run control with the dose plan; and the loaded profile and the profile
// store. Its code is split by concern over mainwindow*.cpp; handlers are connected
// by name when the tree is built.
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
    // One read's lines, from the link
    void onReadStarted();
    void onLineReceived(const QString &line);
    void onReadFinished();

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
    bool portIsOpen() const;
    // The one way the port is closed: a stop still waiting for the send lock goes
    // out first, nothing queued for a run goes out afterwards, and the panel shows
    // no run it can no longer follow.
    void closeLink(LinkClose reason);

    // Reconnecting, the remembered port, the no-answer label (mainwindow_reconnect.cpp)
    void setUpLinkWatch();
    // Lists the ports in portsCombo and selects `choice` while it is listed.
    void showPortList(const QString &choice);
    int portToPreselect(const QString &previousChoice) const;
    void beginSession(const PortIdentity &port);
    void onDeviceBack(const PortIdentity &port);
    void onNoAnswerChanged(bool silent);

    // Reports (mainwindow_reports.cpp)
    bool isHiddenFromLog(const QString &line) const;
    void interpretLine(const QString &line);
    bool handleControlModeLine(const QString &line);
    void applySettingsLine(const QString &line);
    void applyAutonomousLook();
    void applyLinkLook();

    // The device core (mainwindow_cycle.cpp)
    void setUpRunControl();

    // Modes and looks (mainwindow_modes.cpp)
    void setRunningLook(bool running);
    void setModeLook(bool vacuum);
    void applyModeView(int newMode);
    void syncSettingsWidgets();
    bool isRunning() const;

    // Profiles (mainwindow_profiles.cpp)
    void openSelector(const QString &group, bool *openFlag);
    void dropChangedProfile();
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

    // Statistics (mainwindow_stats.cpp)
    bool handleStatisticsLine(const QString &line);
    void sendStatisticsReset(const QString &code, quint64 generation);
    void statisticsResetNotConfirmed();

    // --- state -------------------------------------------------------------
    PanelEnvironment env;
    MainWindowUi *ui = nullptr;
    ElidedComboText *indicationText = nullptr; // owned by indicationComboBox
    DeviceLink *link = nullptr;                // the port, the send lock, the link's watches
    DeviceMirror *mirror = nullptr;            // the device's settings and statistics
    RunControl *runControl = nullptr;          // runs, their chains and the dose plan
    bool shutDownDone = false;                 // the close routine has run
    bool closingLink = false;                  // closeLink is under way
    bool compactLog = false;
    bool logInBatch = false;          // lines of one read: the view follows the end once, after the read
    bool readFollowsEnd = false;      // the view was at the end when the read began
    QTextCursor readEdit;             // the read's lines are one edit of the log
    LogDrawing *logDrawing = nullptr; // keeps the shaped paragraphs near the view
    SheetBatch sheets;                // the looks' style sheets; held while a read is handled
    bool tooltipsEnabled = true;
    DayJournal *journal = nullptr; // every shown log line, with its time and port, in a file per day
    LogMenu *logMenu = nullptr;    // the log's context menu: save and copy the whole log

    ProfileStore *profileStore = nullptr;
    int currentProfileIndex = -1;
    Profile
        loadedProfile; // the stored profile currentProfileIndex names, to find it after the store re-sorts

    bool profileApplying = false;
    bool settingsReportApplying = false;          // a report's mode line is filling the widgets
    bool deviceButtonClick = false;               // the start/stop handler runs for the device's button
    StatisticsDialog *statisticsDialog = nullptr; // created on first use, then kept

    // A statistics reset waiting for the device's confirmation
    bool statisticsResetPending = false;
    quint64 statisticsResetGeneration = 0; // each request's wait lapses with the next

    int lastIndicationSent = -1;

    QList<PortIdentity> listedPorts; // as the last listing found them, with identities
    QLabel *noAnswerLabel = nullptr;

    // A lost link: from the loss until the device is back or the operator presses
    // «Отключиться». The device cannot hear a command meanwhile.
    bool linkLost = false;
    QLabel *linkLostLabel = nullptr; // says so in the status bar
    bool readyLayoutShown = false;   // «Отключиться» has something to end

    // The supervisor lock: while it is locked, what changes the dose or what the
    // device holds is refused
    SupervisorLock *supervisorLock = nullptr;
    SupervisorControl *supervisorControl = nullptr;

    // Profile selectors open per group
    bool pasteSelectorOpen = false;
    bool fluxSelectorOpen = false;
};
