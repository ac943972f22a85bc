#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

class Prompts;
class QMenu;
class QPoint;
class QTextEdit;

// The event log's context menu: Qt's own menu plus saving the whole log to a file
// and copying it whole. A log can hold hundreds of thousands of lines, so the lines
// are read in short slices from the event loop, and the file is written off the
// GUI thread; the window keeps answering meanwhile. What is saved or copied is the
// log as it was when the action was chosen: lines that come meanwhile are not in it.
class LogMenu : public QObject
{
    Q_OBJECT

public:
    using Tell = std::function<void(const QString &text, bool error)>;

    LogMenu(QTextEdit *log, std::shared_ptr<Prompts> prompts, Tell tell, QObject *parent = nullptr);
    ~LogMenu() override;

    // Qt's menu for the log with the two actions added; the caller owns it.
    QMenu *createMenu();
    void saveLog();
    void copyLog();
    bool busy() const { return m_job != Job::None; }

signals:
    void finished();

private:
    enum class Job
    {
        None,
        Save,
        Copy
    };

    void start(Job job);
    void readSlice();
    void done();
    void saveDone(bool ok, const QString &error);

    QPointer<QTextEdit> m_log;
    std::shared_ptr<Prompts> m_prompts;
    Tell m_tell;

    Job m_job = Job::None;
    QString m_path;
    QString m_text;
    int m_lineCount = 0; // lines in the log when the action was chosen
    int m_next = 0;      // the next line to read
    bool m_cleared = false;
    std::thread m_writer;
};
