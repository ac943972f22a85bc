#pragma once

#include <QString>
#include <QStringList>

// The ticks of a chart axis from zero up to at least a maximum: a round step
// (1, 2 or 5 × 10^n), as many ticks as that needs, and each label with exactly
// the decimals the step has, so no two labels read alike. Knows no widget.
struct AxisScale
{
    double step = 1;
    int ticks = 1; // steps above zero; the top of the axis is step × ticks
    int decimals = 0;

    double top() const { return step * ticks; }
    QString label(int tick) const;
    QStringList labels() const;
};

// At most `maxTicks` steps up to `maximum`; `minimumStep` keeps counts whole
// (1 for a count, 0 for a measure). A maximum of zero or less gives `maxTicks`
// steps of the minimum step, or of 1.
AxisScale axisScale(double maximum, int maxTicks = 4, double minimumStep = 0);
