/*
 * A test builds a window in a throwaway folder and then reaches into it through MainWindowProbe.
 * PanelFixture makes the profiles, images and announce folders under one temporary directory, and
 * environment() turns the fixture's public fields into a PanelEnvironment. makeWindow() passes
 * that environment by value to a new MainWindow, so set the fields before calling it. The
 * exception is prompts: it is a shared pointer, so answers queued after the window exists still
 * reach it. MainWindowProbe reads the window's private members (ui, link, mirror, runControl)
 * directly.
 */
#pragma once

#include "app/mainwindow.h"
#include "app/mainwindowui.h"
#include "device/devicelink.h"
#include "device/devicemirror.h"
#include "device/runcontrol.h"
#include "scriptedprompts.h"
#include "waits.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <memory>

// Reads and drives what the operator cannot reach directly: the device core the
// window owns (the link, the mirror, run control), its widgets, and its private
// handlers (a line as if the device had sent it, a log line, a layout).
class MainWindowProbe
{
public:
    // Keeps only a reference, so a probe must not outlive the window it was made from.
    explicit MainWindowProbe(MainWindow &window) : w(window) {}

    MainWindowUi &ui() { return *w.ui; }
    QSerialPort *port() { return w.link->port(); }
    ProfileStore *store() { return w.profileStore; }

    QStringList log() const
    {
        QStringList lines;
        const QTextDocument *doc = w.ui->logTextEdit->document();
        // One string per text block, that is per paragraph rather than per wrapped row; an empty
        // log still has one block, so it gives one empty string.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            lines << b.text();
        return lines;
    }

    void appendLog(const QString &text, bool error = false) { w.appendLog(text, error); }
    void sendCommand(const QString &text, bool silent = false) { w.link->sendCommand(text, silent); }
    void interpretLine(const QString &line) { w.interpretLine(line); }
    bool isHiddenFromLog(const QString &line) const { return w.isHiddenFromLog(line); }
    void showReadyLayout() { w.showReadyLayout(); }
    void setRunningLook(bool running) { w.runControl->setRunning(running); }
    void setModeLook(bool vacuum) { w.setModeLook(vacuum); }
    void applyAutonomousLook() { w.applyAutonomousLook(); }
    void applyLinkLook() { w.applyLinkLook(); }

    // These return references into the mirror, so a test can set device state in place. A plain
    // assignment through them runs no code of the window.
    int &dispenserWork() { return w.mirror->dispenserWork; }
    int &vacuumWork() { return w.mirror->vacuumWork; }
    int &pauseSeconds() { return w.mirror->pauseSeconds; }
    int &resetMs() { return w.mirror->resetMs; }
    int &repeatCount() { return w.mirror->repeatCount; }
    int &mode() { return w.mirror->mode; }
    int &indicationMode() { return w.mirror->indicationMode; }
    bool &soundOn() { return w.mirror->soundOn; }
    int &reminderMinutes() { return w.mirror->reminderMinutes; }
    bool &compactLog() { return w.compactLog; }
    bool &tooltipsEnabled() { return w.tooltipsEnabled; }
    bool sendLocked() const { return w.link->isSendLocked(); }
    bool captionHold() const { return w.runControl->isCaptionHeld(); }
    bool startStopBusy() const { return w.runControl->isClickLocked(); }

    int &currentProfileIndex() { return w.currentProfileIndex; }
    // The run-control fields below are exposed the same way, letting a test place boost and repeat
    // state directly instead of reaching it through a run.
    bool &profileBoost() { return w.runControl->profileBoost; }
    bool &boostPending() { return w.runControl->boostPending; }
    bool &boostPhase() { return w.runControl->boostPhase; }
    int &normalWork() { return w.runControl->normalWork; }
    int &normalRepeat() { return w.runControl->normalRepeat; }
    int &boostWork() { return w.runControl->boostWork; }
    int &boostRepeat() { return w.runControl->boostRepeat; }

    qint64 &totalCycles() { return w.mirror->totalCycles; }
    qint64 &totalWorkTime() { return w.mirror->totalWorkTime; }
    qint64 &startCount() { return w.mirror->startCount; }
    qint64 &stopCount() { return w.mirror->stopCount; }
    QDateTime &firstStartDateTime() { return w.mirror->firstStartDateTime; }
    QDateTime &lastResetDateTime() { return w.mirror->lastResetDateTime; }
    QDateTime &periodStartDateTime() { return w.mirror->periodStartDateTime; }
    QDateTime &sessionStartDateTime() { return w.mirror->sessionStartDateTime; }
    StatisticsDialog *statisticsDialog() { return w.statisticsDialog; }
    // Answers false when the window has no link, instead of dereferencing it.
    bool waitingForDevice() const { return w.link && w.link->isWaitingForDevice(); }
    QLabel *noAnswerLabel() { return w.noAnswerLabel; }
    LogDrawing *logDrawing() { return w.logDrawing; }
    SupervisorLock &supervisorLock() { return *w.supervisorLock; }
    int &runNormalRepeat() { return w.runControl->runNormalRepeat; }
    int &runNormalWork() { return w.runControl->runNormalWork; }

private:
    MainWindow &w;
};

// A window with its own profile file, pictures folder, port announcements and
// scripted dialogs, all inside one temporary folder.
class PanelFixture
{
public:
    PanelFixture()
    {
        // The journal folder is not made here; environment() only hands its path on.
        QDir(dir.path()).mkpath(QStringLiteral("profiles"));
        QDir(dir.path()).mkpath(QStringLiteral("images"));
        QDir(dir.path()).mkpath(QStringLiteral("announce"));
    }

    PanelEnvironment environment() const
    {
        PanelEnvironment env;
        env.prompts = prompts;
        env.picturesFolder = dir.filePath(QStringLiteral("images"));
        QList<PortIdentity> listed;
        // Each name becomes a Plain port with zero identifiers and an empty last field. The lambda
        // captures this copy, so ports added to platformPorts later do not reach a window already
        // made.
        for (const QString &name : platformPorts)
            listed << PortIdentity{name, PortIdentity::Kind::Plain, 0, 0, QString()};
        env.platformPorts = [listed] {
            return listed;
        };
        env.profileFilePath = profileFile();
        env.announceFolder = dir.filePath(QStringLiteral("announce"));
        // With journalOn false the window gets an empty journal path.
        env.journalFolder = journalOn ? journalFolder() : QString();
        env.journalClock = journalClock;
        env.runsFilePath = runsFile();
        // Left unset when null, so the environment keeps its own default time source.
        if (timeSource)
            env.timeSource = timeSource;
        return env;
    }

    std::unique_ptr<MainWindow> makeWindow() const { return std::make_unique<MainWindow>(environment()); }

    QString profileFile() const { return dir.filePath(QStringLiteral("profiles/profiles.json")); }
    QString journalFolder() const { return dir.filePath(QStringLiteral("journal")); }
    QString runsFile() const { return dir.filePath(QStringLiteral("runs.csv")); }

    // Every path above lies inside this folder and is deleted with it when the fixture is
    // destroyed.
    QTemporaryDir dir;
    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
    QStringList platformPorts;               // listed as ports without USB identity
    std::function<QDateTime()> journalClock; // the system clock when empty
    bool journalOn = true;
    TimeSource *timeSource = nullptr; // the supervisor lock's; the system's when null
};
