#include "dialogs/axisscale.h"

#include <algorithm>
#include <cmath>

namespace {

// Steps and maxima are decimal numbers held in binary: 0.2 / 4 may come out a
// hair above 0.05. Comparisons allow for that.
constexpr double Slack = 1e-9;

} // namespace

QString AxisScale::label(int tick) const
{
    return QString::number(step * tick, 'f', decimals);
}

QStringList AxisScale::labels() const
{
    QStringList result;
    for (int i = 0; i <= ticks; ++i)
        result.append(label(i));
    return result;
}

AxisScale axisScale(double maximum, int maxTicks, double minimumStep)
{
    AxisScale scale;
    maxTicks = std::max(1, maxTicks);
    if (!(maximum > 0) || !std::isfinite(maximum)) {
        scale.step = minimumStep > 0 ? minimumStep : 1;
        scale.ticks = maxTicks;
    } else {
        const double wanted = std::max(maximum / maxTicks, minimumStep);
        const double power = std::pow(10.0, std::floor(std::log10(wanted)));
        scale.step = 10 * power;
        for (const double m : {1.0, 2.0, 5.0}) {
            if (m * power >= wanted * (1 - Slack)) {
                scale.step = m * power;
                break;
            }
        }
        scale.ticks = std::max(1, int(std::ceil(maximum / scale.step * (1 - Slack))));
    }
    // A step of 5 × 10^-n needs n decimals, as 1 and 2 × 10^-n do.
    scale.decimals = std::max(0, int(-std::floor(std::log10(scale.step) + Slack)));
    return scale;
}
