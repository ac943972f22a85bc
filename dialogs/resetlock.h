#pragma once

#include <QString>

class Prompts;
class QWidget;
class SupervisorLock;

// A start with --reset-lock: after a confirmation in a message box (the panel has
// no console), removes the per-user supervisor PIN and its wrong-PIN count. A
// machine-wide PIN stays; the box says only an administrator can remove it.
struct ResetLockResult
{
    QString journalLine; // for the day journal; empty when nothing was removed
    int exitCode = 0;    // 0: removed or nothing to remove; 1: declined, refused or not written
};

ResetLockResult resetLockAtStart(Prompts &prompts, SupervisorLock &lock, QWidget *parent = nullptr);
