#pragma once

#include <QObject>

class SupervisorLock;

// Watches the whole application for the operator's hand: every key or mouse
// press, in any window of the panel, starts the supervisor lock's idle time
// again. It only looks; every event goes on as it came.
class ActivityFilter : public QObject
{
    Q_OBJECT

public:
    explicit ActivityFilter(SupervisorLock &lock, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SupervisorLock &m_lock;
};
