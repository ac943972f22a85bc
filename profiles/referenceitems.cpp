#include "profiles/referenceitems.h"

#include <QHash>
#include <QSet>

namespace {

// How often each text occurs.
QHash<QString, int> counts(const QStringList &items)
{
    QHash<QString, int> result;
    for (const QString &item : items)
        ++result[item];
    return result;
}

} // namespace

QStringList referenceItems(const QList<Profile> &profiles)
{
    QStringList items;
    items.reserve(profiles.size());
    for (const Profile &p : profiles)
        items << p.name + QStringLiteral(" (") + p.type + QLatin1Char(')');

    const QHash<QString, int> plain = counts(items);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (plain.value(items.at(i)) > 1)
            items[i] += QStringLiteral(" — ") + profiles.at(i).group;
    }

    // Texts that still repeat are numbered in store order. A number whose text is
    // already taken (a name of its own may end in " #2") is skipped, so the list
    // comes out with every item different in one pass.
    const QHash<QString, int> grouped = counts(items);
    QSet<QString> taken(items.cbegin(), items.cend());
    QHash<QString, int> lastNumber;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (grouped.value(items.at(i)) < 2)
            continue;
        const QString base = items.at(i);
        int &n = lastNumber[base];
        QString numbered;
        do
            numbered = base + QStringLiteral(" #") + QString::number(++n);
        while (taken.contains(numbered));
        taken.insert(numbered);
        items[i] = numbered;
    }
    return items;
}
