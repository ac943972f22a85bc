#include "dialogs/columnshare.h"

#include <algorithm>
#include <numeric>

QList<int> shareColumnWidths(const QList<int> &natural, const QList<int> &least, int available)
{
    const qsizetype count = natural.size();
    const int wanted = std::accumulate(natural.begin(), natural.end(), 0);
    if (count == 0 || wanted <= available)
        return natural;
    available = std::max(0, available);

    QList<int> floor(count);
    for (qsizetype i = 0; i < count; ++i)
        floor[i] = std::max(0, std::min(natural.at(i), i < least.size() ? least.at(i) : 0));
    const int floors = std::accumulate(floor.begin(), floor.end(), 0);

    QList<int> widths(count);
    if (floors >= available) {
        // Not even the headers fit: every column gives up the same share of its own.
        int given = 0;
        for (qsizetype i = 0; i < count; ++i) {
            widths[i] = floors > 0 ? int(qint64(floor.at(i)) * available / floors) : available / int(count);
            given += widths[i];
        }
        for (qsizetype i = 0; given < available; i = (i + 1) % count, ++given)
            ++widths[i];
        return widths;
    }

    // Above its floor each column gets at most `cap`: the smallest excesses are
    // granted whole, the rest share what is left evenly.
    QList<int> excess(count);
    for (qsizetype i = 0; i < count; ++i)
        excess[i] = natural.at(i) - floor.at(i);
    QList<int> sorted = excess;
    std::sort(sorted.begin(), sorted.end());
    int left = available - floors;
    qsizetype open = count;
    int cap = 0;
    for (const int e : std::as_const(sorted)) {
        if (qint64(e) * open <= left) {
            left -= e;
            --open;
            cap = e;
        } else {
            cap = left / int(open);
            break;
        }
    }
    int given = 0;
    for (qsizetype i = 0; i < count; ++i) {
        widths[i] = floor.at(i) + std::min(excess.at(i), cap);
        given += widths[i];
    }
    // What integer division kept back goes to the columns that were cut, one pixel each.
    for (qsizetype i = 0; i < count && given < available; ++i) {
        if (excess.at(i) > cap) {
            ++widths[i];
            ++given;
        }
    }
    return widths;
}
