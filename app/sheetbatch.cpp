/*
 * While held, defers style sheets and keeps only each widget's last one, then applies them on
 * release. A sheet the widget already has is never set again.
 */
#include "app/sheetbatch.h"

#include <QWidget>

#include <utility>

void SheetBatch::set(QWidget *widget, const QString &sheet)
{
    if (!m_holding) {
        if (widget->styleSheet() != sheet)
            widget->setStyleSheet(sheet);
        return;
    }
    // A second set on the same widget while held overwrites its pending sheet instead of queueing
    // another.
    for (Pending &pending : m_pending) {
        if (pending.widget == widget) {
            pending.sheet = sheet;
            return;
        }
    }
    m_pending.append({widget, sheet});
}

void SheetBatch::hold()
{
    m_holding = true;
}

void SheetBatch::release()
{
    m_holding = false;
    // Holding is cleared first, so set() applies each sheet directly instead of queueing it again.
    const QList<Pending> pending = std::exchange(m_pending, {});
    for (const Pending &one : pending)
        if (one.widget)
            set(one.widget, one.sheet);
}
