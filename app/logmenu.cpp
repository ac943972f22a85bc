#include "app/logmenu.h"

#include "dialogs/prompts.h"
#include "profiles/atomicfile.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace {

// A slice of reading stops after this long, so the window repaints and answers
// input between slices. Kept short: on a busy machine a slice's wall time is
// several times its CPU time.
constexpr qint64 SliceNs = 5 * 1000 * 1000;

} // namespace

LogMenu::LogMenu(QTextEdit *log, std::shared_ptr<Prompts> prompts, Tell tell, QObject *parent)
    : QObject(parent), m_log(log), m_prompts(std::move(prompts)), m_tell(std::move(tell))
{
    m_log->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_log, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu *menu = createMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_log->viewport()->mapToGlobal(pos));
    });
    // The log only grows at its end; anything removed means it was cleared.
    connect(m_log->document(), &QTextDocument::contentsChange, this, [this](int, int removed, int) {
        if (removed > 0 && m_job != Job::None)
            m_cleared = true;
    });
}

LogMenu::~LogMenu()
{
    if (m_writer.joinable())
        m_writer.join();
}

QMenu *LogMenu::createMenu()
{
    QMenu *menu = m_log->createStandardContextMenu();
    menu->addSeparator();
    QAction *save = menu->addAction(QStringLiteral("💾 Сохранить лог…"), this, &LogMenu::saveLog);
    QAction *copy = menu->addAction(QStringLiteral("Копировать весь лог"), this, &LogMenu::copyLog);
    save->setEnabled(!busy());
    copy->setEnabled(!busy());
    return menu;
}

void LogMenu::saveLog()
{
    if (busy())
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested =
        QDir(folder.isEmpty() ? QDir::homePath() : folder)
            .filePath(QStringLiteral("ruziro-rudi-лог-") +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm")) +
                      QStringLiteral(".txt"));
    const QString path =
        m_prompts->getSaveFileName(m_log->window(), QStringLiteral("Сохранить лог"), suggested,
                                   QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)"));
    if (path.isEmpty())
        return;
    m_path = path;
    start(Job::Save);
}

void LogMenu::copyLog()
{
    if (busy())
        return;
    start(Job::Copy);
}

void LogMenu::start(Job job)
{
    m_job = job;
    m_cleared = false;
    m_text = QString();
    // The whole text at once: growing a string of tens of megabytes step by step
    // would copy it again and again.
    m_text.reserve(m_log->document()->characterCount());
    m_lineCount = m_log->document()->blockCount();
    m_next = 0;
    QTimer::singleShot(0, this, &LogMenu::readSlice);
}

void LogMenu::readSlice()
{
    if (!m_log || m_job == Job::None)
        return;
    if (m_cleared) {
        m_tell(m_job == Job::Save ? QStringLiteral("Лог очищен во время сохранения — файл не записан")
                                  : QStringLiteral("Лог очищен во время копирования — ничего не скопировано"),
               true);
        m_text = QString();
        m_job = Job::None;
        emit finished();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    QTextBlock block = m_log->document()->findBlockByNumber(m_next);
    while (m_next < m_lineCount && block.isValid()) {
        m_text += block.text();
        // Saved lines each end with a line feed; copied lines are separated by one.
        if (m_job == Job::Save || m_next + 1 < m_lineCount)
            m_text += QLatin1Char('\n');
        block = block.next();
        ++m_next;
        if ((m_next & 255) == 0 && slice.nsecsElapsed() > SliceNs) {
            QTimer::singleShot(0, this, &LogMenu::readSlice);
            return;
        }
    }
    done();
}

void LogMenu::done()
{
    if (m_job == Job::Copy) {
        QGuiApplication::clipboard()->setText(m_text);
        m_text = QString();
        m_job = Job::None;
        m_tell(QStringLiteral("📋 Лог скопирован, строк: %1").arg(m_lineCount), false);
        emit finished();
        return;
    }
    // Encoding and writing a big log takes longer than a slice: the writer thread
    // does both and hands the result back to the window's thread.
    if (m_writer.joinable())
        m_writer.join();
    m_writer = std::thread([this, text = std::move(m_text), path = m_path] {
        QString error;
        const bool ok = AtomicFile::write(path, text.toUtf8(), &error);
        QMetaObject::invokeMethod(
            this, [this, ok, error] { saveDone(ok, error); }, Qt::QueuedConnection);
    });
    m_text = QString();
}

void LogMenu::saveDone(bool ok, const QString &error)
{
    m_job = Job::None;
    if (ok)
        m_tell(QStringLiteral("💾 Лог сохранён: %1 (строк: %2)").arg(m_path).arg(m_lineCount), false);
    else
        m_tell(QStringLiteral("Не удалось сохранить лог в %1: %2").arg(m_path, error), true);
    emit finished();
}
