#pragma once

// The style sheets of the panel's looks. Setting a sheet parses it and re-polishes
// the widget, a good part of a millisecond for the big buttons; the device's state
// lines switch the start/stop look at every run, and a burst of them switches it
// many times in one read. So a sheet the widget already has is not set again, and
// while a read is handled only each widget's last sheet is set, when the read is
// done: nothing is drawn between two lines of one read, so nothing shows the looks
// in between. Captions are not held: the panel reads its state from them.

#include <QList>
#include <QPointer>
#include <QString>

class QWidget;

class SheetBatch
{
public:
    // Sets sheet on widget now, or at release() while held; nothing when the widget
    // already has it (or will have it at release()).
    void set(QWidget *widget, const QString &sheet);

    // From hold() to release(), sheets wait; release() sets each widget's last one
    // where it differs from the widget's own. A widget deleted meanwhile is skipped.
    void hold();
    void release();

private:
    struct Pending
    {
        QPointer<QWidget> widget;
        QString sheet;
    };
    QList<Pending> m_pending;
    bool m_holding = false;
};
