#pragma once

#include "profiles/profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// What the kill test's saver process does to the profile file, shared by the test
// and the saver: the first profile's package flips between two texts, and every
// flip writes the whole (large) file again.
namespace SaverPlan {

inline QString packageOf(int round)
{
    return round % 2 ? QStringLiteral("Вариант Б") : QStringLiteral("Вариант А");
}

// Enough profiles that writing one file takes a noticeable time.
inline QByteArray seedDocument()
{
    QJsonArray profiles;
    for (int i = 0; i < 400; ++i) {
        Profile p;
        p.name = QStringLiteral("Профиль %1").arg(i, 4, 10, QLatin1Char('0'));
        p.type = QStringLiteral("Резистор");
        p.group = QStringLiteral("Паста");
        p.package = i == 0 ? packageOf(0) : QString(2000, QChar(u'ж'));
        p.steps = {{400 + i, 3}, {500 + i, 5}};
        profiles.append(p.toJson());
    }
    return QJsonDocument(QJsonObject{{QLatin1String("profiles"), profiles}}).toJson();
}

} // namespace SaverPlan
