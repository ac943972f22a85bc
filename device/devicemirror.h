#pragma once

#include "device/statisticsrecord.h"

#include <QDateTime>
#include <QObject>
#include <QString>

// What the panel knows of the device: the settings it reported (or was last told,
// for what it answers without a report line) and its usage statistics, with the
// record the statistics' dates are kept in. The report rules fill it; the window
// shows it.
class DeviceMirror : public QObject
{
    Q_OBJECT

public:
    explicit DeviceMirror(QObject *parent = nullptr) : QObject(parent) {}

    // The work time of the device's current mode.
    int work() const { return mode == 1 ? vacuumWork : dispenserWork; }
    int &work() { return mode == 1 ? vacuumWork : dispenserWork; }

    // The device answers a SET with no line the report rules read, and a run started
    // at its pedal doses what it holds: once a chain's SET has gone out, the mirror
    // holds the value.
    void noteToldDevice(const QString &command);

    // The statistics record: the dates are the panel's own to remember (a damaged
    // record reads as no dates); the counters come from the device.
    void loadStatistics();
    void saveStatistics();
    // Inside a read the saves are collected and written once after its last line.
    void collectStatistics() { statisticsCollecting = true; }
    void writeCollectedStatistics();

    // Settings
    int dispenserWork = 1000; // ms
    int vacuumWork = 30000;
    int pauseSeconds = 1;
    int resetMs = 1000;
    int repeatCount = 2; // 0 = endless
    int mode = 0;        // 0 dispenser, 1 vacuum
    int indicationMode = 0;
    bool soundOn = true;
    int reminderMinutes = 20;         // 0 = off
    QString reportedDeviceId;         // as the settings report showed it
    bool deviceSettingsKnown = false; // the mirror holds what the device reported on this connection

    // Statistics, held in 64 bits so a long-lived device never wraps
    qint64 totalCycles = 0;
    qint64 totalWorkTime = 0; // ms
    qint64 startCount = 0;
    qint64 stopCount = 0;
    QDateTime sessionStartDateTime;
    QDateTime firstStartDateTime;
    QDateTime lastResetDateTime;
    QDateTime periodStartDateTime;

private:
    bool statisticsCollecting = false;
    StatisticsRecord::Batch statisticsBatch;
};
