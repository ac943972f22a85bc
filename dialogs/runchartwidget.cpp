/*
 * Draws the per-day run chart. scales() derives both axes from the largest day values. plotRect()
 * sets aside margins for the axis labels, the legend and the day labels. slotWidth() splits the
 * plot evenly among the days. paintEvent and the tooltip hit-test dayAt both recompute from m_days
 * on every call, so nothing is cached. setDays only stores the days and schedules a repaint.
 */
#include "dialogs/runchartwidget.h"

#include "dialogs/axisscale.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>

namespace {

const QColor BarColor(0x4a, 0x8f, 0x4a);
const QColor LineColor(0x2f, 0x88, 0x88);
const QColor AxisColor(0x6c, 0x70, 0x86);
const QColor GridColor(0xdd, 0xdd, 0xe3);
// The number of grid steps asked of axisScale; the count it returns may differ, and scales() then
// evens it across both axes.
constexpr int Ticks = 4;

} // namespace

RunChartWidget::RunChartWidget(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    // paintEvent fills the whole rectangle with the base colour first, so Qt does not need to
    // clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RunChartWidget::setDays(const QList<RunDay> &days)
{
    m_days = days;
    update();
}

RunChartWidget::Scales RunChartWidget::scales() const
{
    qint64 maxCycles = 0;
    qint64 maxWork = 0;
    for (const RunDay &day : m_days) {
        maxCycles = std::max(maxCycles, day.cycles);
        maxWork = std::max(maxWork, day.workTimeMs);
    }
    Scales result;
    // Work time reads in minutes, or in hours once a day holds more than two.
    result.hours = maxWork > 2 * 3600 * 1000;
    result.workUnit = result.hours ? 3600.0 * 1000 : 60.0 * 1000;
    result.cycles = axisScale(double(maxCycles), Ticks, 1);
    // The work axis is scaled in the chosen unit, not in milliseconds.
    result.work = axisScale(maxWork / result.workUnit, Ticks);
    // Both axes share the grid lines: the one with fewer steps goes on in its own
    // step to the same count.
    result.cycles.ticks = result.work.ticks = std::max(result.cycles.ticks, result.work.ticks);
    return result;
}

QRect RunChartWidget::plotRect() const
{
    const QFontMetrics metrics = fontMetrics();
    const Scales axes = scales();
    // Each side is as wide as its widest label, and never narrower than five digits.
    int side = metrics.horizontalAdvance(QStringLiteral("00000"));
    for (const AxisScale &axis : {axes.cycles, axes.work}) {
        for (const QString &label : axis.labels())
            side = std::max(side, metrics.horizontalAdvance(label));
    }
    // The 12 pixels cover the 6-pixel gap at which paintEvent draws the labels from the plot edge,
    // plus a margin.
    side += 12;
    const int text = metrics.height();
    // The top keeps two text lines plus 6 pixels for the legend, and the bottom keeps one line
    // plus 10 pixels for the day labels.
    return rect().adjusted(side, text * 2 + 6, -side, -(text + 10));
}

double RunChartWidget::slotWidth() const
{
    // Returns 0 with no days; dayAt and paintEvent both return earlier in that case, so they never
    // divide by it.
    return m_days.isEmpty() ? 0 : double(plotRect().width()) / m_days.size();
}

int RunChartWidget::dayAt(const QPoint &point) const
{
    const QRect plot = plotRect();
    if (m_days.isEmpty() || !plot.contains(point))
        return -1;
    // For example, with the plot's left edge at 80 and slots 20 wide, x = 125 gives 45 / 20 =
    // 2.25, which truncates to day 2.
    const int index = int((point.x() - plot.left()) / slotWidth());
    // Guards the right edge, where rounding could give an index equal to the day count.
    return index >= 0 && index < m_days.size() ? index : -1;
}

QString RunChartWidget::dayText(int index) const
{
    const RunDay &day = m_days.at(index);
    return QStringLiteral("%1\nЗапусков: %2\nЦиклов: %3\nВремя работы: %4")
        .arg(day.day.toString(QStringLiteral("dd.MM.yyyy")))
        .arg(day.runs)
        .arg(day.cycles)
        .arg(formatRunDuration(day.workTimeMs));
}

bool RunChartWidget::event(QEvent *event)
{
    // Returns true whether or not a day is hit, so QWidget's own tooltip handling never runs for
    // this widget.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = dayAt(help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), dayText(index), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void RunChartWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect plot = plotRect();
    const QFontMetrics metrics = fontMetrics();

    const Scales axes = scales();
    const bool hours = axes.hours;
    const double workUnit = axes.workUnit;
    const double cyclesTop = axes.cycles.top();
    const double workTop = axes.work.top();

    // Legend with units, above the plot.
    const int legendY = metrics.ascent() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(BarColor);
    // The colour swatch is 12 pixels wide and is sized to the text ascent so that it sits on the
    // legend line.
    painter.drawRect(plot.left(), legendY - metrics.ascent() + 2, 12, metrics.ascent() - 2);
    painter.setPen(AxisColor);
    painter.drawText(plot.left() + 16, legendY, QStringLiteral("Циклы, шт"));
    const QString workTitle = hours ? QStringLiteral("Время работы, ч") : QStringLiteral("Время работы, мин");
    // The work legend is right-aligned to the plot's right edge, and its line sample is drawn 20
    // to 6 pixels to its left.
    const int workTitleX = plot.right() - metrics.horizontalAdvance(workTitle);
    painter.setPen(QPen(LineColor, 2));
    painter.drawLine(workTitleX - 20, legendY - metrics.ascent() / 2, workTitleX - 6,
                     legendY - metrics.ascent() / 2);
    painter.setPen(AxisColor);
    painter.drawText(workTitleX, legendY, workTitle);

    // Grid and both axes' labels.
    const int ticks = axes.cycles.ticks;
    for (int i = 0; i <= ticks; ++i) {
        // For example, with the bottom at 200, a height of 160 and 4 ticks, i = 1 gives y = 160.
        const int y = plot.bottom() - plot.height() * i / ticks;
        // The zero line is drawn in the axis colour; the lines above it are drawn as grid lines.
        painter.setPen(i == 0 ? AxisColor : GridColor);
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(BarColor.darker(130));
        const QString left = axes.cycles.label(i);
        // Left labels end 6 pixels short of the plot, and right labels start 6 pixels past it.
        painter.drawText(plot.left() - 6 - metrics.horizontalAdvance(left), y + metrics.ascent() / 2, left);
        painter.setPen(LineColor.darker(130));
        painter.drawText(plot.right() + 6, y + metrics.ascent() / 2, axes.work.label(i));
    }

    // The grid and the axis labels are drawn even with no days, so the empty chart keeps its
    // frame.
    if (m_days.isEmpty()) {
        painter.setPen(AxisColor);
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("Нет дней в выбранном периоде"));
        return;
    }

    const double slot = slotWidth();
    // A bar takes 70% of its slot but never less than 1 pixel.
    const double barWidth = std::max(1.0, slot * 0.7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BarColor);
    QPainterPath line;
    for (int i = 0; i < m_days.size(); ++i) {
        const RunDay &day = m_days.at(i);
        const double centre = plot.left() + slot * (i + 0.5);
        const double barHeight = plot.height() * (day.cycles / cyclesTop);
        // Days without cycles get no bar, but they still add a point to the work line.
        if (day.cycles > 0)
            painter.drawRect(QRectF(centre - barWidth / 2, plot.bottom() - barHeight, barWidth, barHeight));
        // For example, 90 min of work on an axis topped at 120 min, with a plot height of 160,
        // puts the point 120 pixels above the bottom.
        const QPointF point(centre, plot.bottom() - plot.height() * (day.workTimeMs / workUnit / workTop));
        if (i == 0)
            line.moveTo(point);
        else
            line.lineTo(point);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(LineColor, 2));
    painter.drawPath(line);
    // Point markers are drawn only when slots are at least 6 pixels wide, where the markers can
    // stay apart.
    if (slot >= 6) {
        painter.setBrush(LineColor);
        // The path holds one element per day (one moveTo and then one lineTo each), so every day
        // gets a marker.
        for (int i = 0; i < line.elementCount(); ++i)
            painter.drawEllipse(QPointF(line.elementAt(i).x, line.elementAt(i).y), 2.5, 2.5);
    }

    // Day labels under the axis, as many as fit without touching.
    painter.setPen(AxisColor);
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("00.00")) + 10;
    // For example, a label width of 45 and slots 20 wide give ceil(2.25) = 3, so every third day
    // is labelled.
    const int every = std::max(1, int(std::ceil(labelWidth / slot)));
    for (int i = 0; i < m_days.size(); i += every) {
        const QString label = m_days.at(i).day.toString(QStringLiteral("dd.MM"));
        const double centre = plot.left() + slot * (i + 0.5);
        painter.drawText(
            QPointF(centre - metrics.horizontalAdvance(label) / 2.0, plot.bottom() + metrics.ascent() + 4),
            label);
    }
}
