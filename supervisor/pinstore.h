#pragma once

#include "supervisor/pinhash.h"

#include <QDateTime>
#include <optional>

class QSettings;

// Where the supervisor's PIN and the wrong-PIN count are kept: the settings of
// «Ruziro Rudi»/«Panel», group «supervisor». An administrator may set the PIN in
// the machine-wide settings (HKLM on Windows, /etc/xdg on Linux), which an
// operator can neither change nor delete; that one takes precedence. The panel
// itself writes only the per-user settings. Every call reads the files anew, so
// two panels of one user see the same PIN and the same count.
class PinStore
{
public:
    enum class Scope
    {
        None,
        User,
        Machine
    };

    struct Pin
    {
        Scope scope = Scope::None;
        // Empty when the stored value does not parse: the lock stays closed.
        std::optional<PinHash> hash;
        bool damaged() const { return scope != Scope::None && !hash; }
    };

    // The wrong PINs in a row and the wait they caused. The wait is kept as its
    // start on the wall clock (UTC) and its full length: after a restart what is
    // left is the length less the time since the start, never more than the full
    // length, so a clock set backwards cannot lengthen it.
    struct Attempts
    {
        int wrongInRow = 0;
        QDateTime waitStarted;
        int waitSeconds = 0;
    };

    Pin current() const;
    bool hasUserPin() const;
    bool hasMachinePin() const;

    // False when the settings could not be written.
    bool writeUserPin(const PinHash &hash);
    // Removes the per-user PIN and its count.
    bool removeUserPin();

    Attempts attempts() const;
    bool writeAttempts(const Attempts &attempts);
};
