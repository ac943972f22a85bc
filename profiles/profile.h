#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// One dose step: compressor time per dose and the number of doses (0 = endless).
struct ProfileStep
{
    int work = 500; // milliseconds
    int repeat = 3; // doses, 0 = endless

    friend bool operator==(const ProfileStep &a, const ProfileStep &b)
    {
        return a.work == b.work && a.repeat == b.repeat;
    }
};

// One dose recipe for a component package. A plain value: dialogs and the main
// window work on copies, the store owns the list.
struct Profile
{
    QString name;
    QString type;
    QString group;
    QString package;
    QString imageName;
    bool isDefault = true;
    QList<ProfileStep> steps;
    bool boostEnabled = false;
    int boostCount = 1;
    double boostMultiplier = 1.5;
    double padWidth = 0.0;
    double padHeight = 0.0;

    // Never fails: a key that is missing or holds another JSON type takes its
    // default, and steps that are not objects are skipped.
    static Profile fromJson(const QJsonObject &object);
    // The same; *complete tells whether every value present was taken in, i.e.
    // whether writing the profile back loses nothing but unknown keys.
    static Profile fromJson(const QJsonObject &object, bool *complete);
    QJsonObject toJson() const;

    friend bool operator==(const Profile &a, const Profile &b);
    friend bool operator!=(const Profile &a, const Profile &b) { return !(a == b); }
};

Q_DECLARE_METATYPE(Profile)

// The first run of ASCII digits in a name, read as a 32-bit integer; 0 when there
// is none or it does not fit. Orders the profiles of one type.
int extractNumber(const QString &text);
