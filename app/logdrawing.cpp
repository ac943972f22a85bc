#include "app/logdrawing.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

LogDrawing::LogDrawing(QTextEdit *edit) : QObject(edit), m_edit(edit)
{
    connect(edit->document(), &QTextDocument::contentsChange, this, &LogDrawing::onContentsChange);
    connect(edit->verticalScrollBar(), &QScrollBar::valueChanged, this, &LogDrawing::onScrolled);
}

int LogDrawing::visibleLines() const
{
    const int lineHeight = qMax(1, QFontMetrics(m_edit->font()).lineSpacing());
    return m_edit->viewport()->height() / lineHeight + 1;
}

// New paragraphs: those that will show (the view follows the end while it is at the
// end) are told to keep their shaped text before they are laid out.
void LogDrawing::onContentsChange(int from, int, int charsAdded)
{
    QTextDocument *document = m_edit->document();
    // Paragraphs gone (the log was cleared) took their layouts with them.
    const int count = document->blockCount();
    m_kept.removeIf([count](int number) { return number >= count; });

    const QScrollBar *bar = m_edit->verticalScrollBar();
    if (bar->value() < bar->maximum())
        return; // the operator reads further up; the view stays there
    const QTextBlock first = document->findBlock(from);
    const QTextBlock last = document->findBlock(from + charsAdded);
    if (!first.isValid() || !last.isValid())
        return;
    const int near = 2 * visibleLines();
    const int start = qMax(first.blockNumber(), last.blockNumber() - near + 1);
    for (QTextBlock block = document->findBlockByNumber(start); block.isValid(); block = block.next()) {
        keep(block);
        if (block == last)
            break;
    }
    releaseOutside(last.blockNumber() - near + 1, last.blockNumber());
}

// The paragraph at height y of the document (the last one starting at or above it).
// A binary search over the laid-out paragraphs: the edit's own hit test walks the
// paragraphs from the first, which made each scroll cost the log's whole length.
QTextBlock LogDrawing::blockAt(qreal y) const
{
    const QTextDocument *document = m_edit->document();
    const QAbstractTextDocumentLayout *layout = document->documentLayout();
    int low = 0;
    int high = document->blockCount() - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (layout->blockBoundingRect(document->findBlockByNumber(middle)).top() <= y)
            low = middle;
        else
            high = middle - 1;
    }
    return document->findBlockByNumber(low);
}

void LogDrawing::onScrolled()
{
    const int offset = m_edit->verticalScrollBar()->value();
    const QTextBlock top = blockAt(offset);
    const QTextBlock bottom = blockAt(offset + m_edit->viewport()->height());
    if (!top.isValid() || !bottom.isValid())
        return;
    // The paragraphs in view, and as many next to them as the bound leaves, at most a
    // screen on each side: a tall view must not push its own paragraphs out.
    const int shown = bottom.blockNumber() - top.blockNumber() + 1;
    const int margin = qMin(visibleLines(), qMax(0, MaxKeptLayouts - shown) / 2);
    const int first = qMax(0, top.blockNumber() - margin);
    const int last = bottom.blockNumber() + margin;
    releaseOutside(first, last);
    for (QTextBlock block = m_edit->document()->findBlockByNumber(first); block.isValid();
         block = block.next()) {
        if (block.blockNumber() > last)
            break;
        keep(block);
    }
}

void LogDrawing::keep(const QTextBlock &block)
{
    QTextLayout *layout = block.layout();
    if (!layout || m_kept.contains(block.blockNumber()))
        return;
    layout->setCacheEnabled(true);
    m_kept.append(block.blockNumber());
    while (m_kept.size() > MaxKeptLayouts)
        release(m_kept.takeFirst());
}

void LogDrawing::releaseOutside(int first, int last)
{
    for (qsizetype i = m_kept.size() - 1; i >= 0; --i) {
        const int number = m_kept.at(i);
        if (number < first || number > last) {
            m_kept.removeAt(i);
            release(number);
        }
    }
}

// A layout lets go of its shaped text at the end of a draw when it is not asked to
// keep it; a draw clipped away from all of its lines draws nothing and does just that.
void LogDrawing::release(int blockNumber)
{
    const QTextBlock block = m_edit->document()->findBlockByNumber(blockNumber);
    QTextLayout *layout = block.isValid() ? block.layout() : nullptr;
    if (!layout)
        return;
    layout->setCacheEnabled(false);
    if (layout->lineCount() == 0)
        return;
    static QImage canvas(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    layout->draw(&painter, QPointF(), {}, QRectF(0, -1e6, 1, 1));
}
