#pragma once

#include <QList>

// How the columns of a table share a width that does not hold them all: each keeps
// what it needs where that is little, the wide ones give up their excess evenly,
// and none goes below its least width (its header) while the headers fit. Knows no
// widget.
//   natural   the width each column's contents want
//   least     the width under which a column should not go (its header)
//   available the width to share
// Returns the widths; their sum is `available` when the natural widths do not fit,
// else the natural widths themselves.
QList<int> shareColumnWidths(const QList<int> &natural, const QList<int> &least, int available);
