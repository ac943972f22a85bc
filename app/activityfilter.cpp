/*
 * Counts key presses, mouse presses, double clicks and wheel turns as operator activity for the
 * supervisor lock; mouse moves and releases do not count, and no event is consumed.
 */
#include "app/activityfilter.h"

#include "supervisor/supervisorlock.h"

#include <QEvent>

ActivityFilter::ActivityFilter(SupervisorLock &lock, QObject *parent) : QObject(parent), m_lock(lock) {}

bool ActivityFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        m_lock.noteActivity();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
