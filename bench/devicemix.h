#pragma once

// A realistic stream of the device's report lines for the receive benchmark: what a
// dispenser sends while the operator connects, reads its settings and statistics
// and runs dose series, plus the lines the panel does not know.

#include <QByteArray>
#include <QList>
#include <QString>

namespace DeviceMix {

enum Kind
{
    Settings,   // the settings report (GET)
    Statistics, // the statistics report (GETSTATS); most of its lines save the record
    State,      // run lines: estimate, work/release/pause heads, end of the series
    Unknown,    // acknowledgements, help text, debug chatter
    KindCount
};

struct Line
{
    Kind kind;
    QString text;
    bool savesRecord = false; // a statistics line that writes the statistics record
};

// One block of 100 lines; `round` varies the numbers so that no two blocks are
// the same text.
QList<Line> block(int round);

struct Stream
{
    QByteArray bytes; // UTF-8, each line ended by CR LF as the firmware prints
    int lines = 0;
    int savingLines = 0; // statistics lines that save the record
    int perKind[KindCount] = {};
};

// `lines` lines of the mix (whole blocks and a part of one); with onlyKind set,
// only the lines of that kind, repeated to the count.
Stream make(int lines, int onlyKind = -1, int firstRound = 0);

// A line the mix never holds, ending a stream so that the reader can tell when
// the whole stream went through the window.
QString sentinel(int number);

QString kindName(int kind);

} // namespace DeviceMix
