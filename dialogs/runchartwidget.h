#pragma once

#include "dialogs/axisscale.h"
#include "runs/runseries.h"

#include <QList>
#include <QWidget>

// Cycles per day as bars against the left axis, work time per day as a line
// against the right one; a bar's tooltip tells its day in full. Painted by hand:
// the days come ready from runsPerDay().
class RunChartWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RunChartWidget(QWidget *parent = nullptr);

    void setDays(const QList<RunDay> &days);
    const QList<RunDay> &days() const { return m_days; }

    // The bar of the day under a point of the widget, or -1.
    int dayAt(const QPoint &point) const;
    // The tooltip text of a day's bar.
    QString dayText(int index) const;

    QSize sizeHint() const override { return {720, 260}; }
    QSize minimumSizeHint() const override { return {320, 180}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Both axes for the days shown: cycles in whole steps, work time in minutes or hours.
    struct Scales
    {
        AxisScale cycles;
        AxisScale work;
        bool hours = false;
        double workUnit = 60.0 * 1000;
    };
    Scales scales() const;
    QRect plotRect() const;
    double slotWidth() const;

    QList<RunDay> m_days;
};
