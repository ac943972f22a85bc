#pragma once

#include <QEvent>
#include <QWidget>

// Counts the style changes a widget goes through: each style sheet set on a
// polished widget sends it one StyleChange.
class StyleChangeCounter : public QObject
{
public:
    explicit StyleChangeCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
};
