#pragma once

// What every benchmark program shares: isolated per-user folders, medians, waiting
// for a window to be painted, and the table each program prints.

#include "tests/common/userfolders.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <time.h>

namespace Bench {

// The panel's main() drops Qt's warning about the big buttons' box-shadow (the
// style engine does not draw it); the benchmarks drop it too, as the panel runs.
inline void dropBoxShadowWarnings()
{
    static QtMessageHandler next = nullptr;
    next = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (type == QtWarningMsg && text == QLatin1String("Unknown property box-shadow"))
            return;
        next(type, context, text);
    });
}

// Per-user folders of its own (see tests/common/userfolders.h), and the box-shadow
// warnings dropped as the panel's main() drops them. Call before the application
// object exists.
inline void isolateUserFolders()
{
    TestSupport::isolateUserFolders();
    dropBoxShadowWarnings();
}

inline double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// Milliseconds that fn takes, median of `runs` runs.
inline double medianMs(int runs, const std::function<void()> &fn)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        fn();
        times << clock.nsecsElapsed() / 1e6;
    }
    return median(times);
}

// Processes events until condition holds or the time is up; false on time-out.
inline bool spinUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
    }
    return true;
}

// Lets the window system show the widget and the widget paint itself.
inline bool waitShown(QWidget *widget)
{
    const bool exposed =
        spinUntil([widget] { return widget->windowHandle() && widget->windowHandle()->isExposed(); });
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    return exposed;
}

// CPU time of the whole process so far: unlike wall time, barely touched by other
// programs sharing the machine.
inline double processCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// "load 1.23 on 2 cores": how busy the machine was when a table was made.
inline QString machineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    const QString average = file.open(QIODevice::ReadOnly)
                                ? QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 0)
                                : QStringLiteral("?");
    return QStringLiteral("load %1 on %2 cores").arg(average).arg(QThread::idealThreadCount());
}

inline QString platformName()
{
    return QGuiApplication::platformName();
}

// Numbers as the tables show them: a thin grouping space every three digits.
inline QString grouped(double value, int decimals = 0)
{
    QString text = QString::number(value, 'f', decimals);
    const qsizetype point = text.contains(QLatin1Char('.')) ? text.indexOf(QLatin1Char('.')) : text.size();
    for (qsizetype at = point - 3; at > 0; at -= 3)
        text.insert(at, QLatin1Char(' '));
    return text;
}

inline QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1) + QStringLiteral(" ms");
}

inline QString us(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1) + QStringLiteral(" µs");
}

inline QString ratio(double value, double baseline)
{
    if (baseline <= 0)
        return QStringLiteral("—");
    return QStringLiteral("×") + QString::number(value / baseline, 'f', value / baseline < 10 ? 2 : 1);
}

inline QString verdict(bool met, const QString &goal)
{
    return goal + (met ? QStringLiteral(": met") : QStringLiteral(": MISSED"));
}

// figure | value | baseline | ratio | goal, printed with aligned columns.
class Table
{
public:
    // header: the columns' names, when not the usual five.
    explicit Table(QString title, QStringList header = {})
        : m_title(std::move(title)), m_header(std::move(header))
    {
        if (m_header.isEmpty())
            m_header = QStringList{QStringLiteral("figure"), QStringLiteral("value"),
                                   QStringLiteral("baseline (same run)"), QStringLiteral("ratio"),
                                   QStringLiteral("goal")};
    }

    void add(const QString &figure, const QString &value, const QString &baseline = QString(),
             const QString &ratioText = QString(), const QString &goal = QString())
    {
        m_rows << QStringList{figure, value, baseline, ratioText, goal};
    }
    void note(const QString &text) { m_notes << text; }

    void print() const
    {
        const QStringList &header = m_header;
        QList<qsizetype> widths(header.size(), 0);
        for (const QStringList &row : QList<QStringList>{header} + m_rows) {
            for (qsizetype c = 0; c < row.size(); ++c)
                widths[c] = std::max(widths[c], row.at(c).size());
        }
        QString out = QStringLiteral("\n== ") + m_title + QStringLiteral(" ==\n");
        const auto line = [&](const QStringList &row) {
            QString text;
            for (qsizetype c = 0; c < row.size(); ++c)
                text += QStringLiteral("| ") + row.at(c).leftJustified(widths[c]) + QLatin1Char(' ');
            out += text + QStringLiteral("|\n");
        };
        line(header);
        QStringList rule;
        for (qsizetype width : widths)
            rule << QString(width, QLatin1Char('-'));
        line(rule);
        for (const QStringList &row : m_rows)
            line(row);
        for (const QString &text : m_notes)
            out += QStringLiteral("  ") + text + QLatin1Char('\n');
        std::fputs(out.toUtf8().constData(), stdout);
        std::fflush(stdout);
    }

private:
    QString m_title;
    QStringList m_header;
    QList<QStringList> m_rows;
    QStringList m_notes;
};

// Progress goes to stderr so that stdout holds only the tables.
inline void progress(const QString &text)
{
    std::fputs((QStringLiteral("… ") + text + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// Notes that a widget it watches was painted: a keystroke's result, or a window's
// first picture, is on the screen at the end of the event-loop pass that painted it.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace Bench
