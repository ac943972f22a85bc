#pragma once

// How the event log is drawn. Qt's rich-text edit shapes a paragraph when it lays it
// out and again every time it draws it (its paragraphs keep no shaped text), and
// shaping a colour emoji decodes the glyph's picture. The device's lines nearly all
// begin with one, and a flood of them repaints the end of the log after every read.
// So the paragraphs in and next to the view keep their shaped text between paints:
// at most MaxKeptLayouts of them, so the memory a log line costs stays what it was;
// the others are shaped when drawn, as before. What the log holds, shows and copies
// does not change.

#include <QList>
#include <QObject>

class QTextBlock;
class QTextEdit;

class LogDrawing : public QObject
{
public:
    // Paragraphs whose shaped text is kept: three screens of a maximised window.
    static constexpr int MaxKeptLayouts = 256;

    explicit LogDrawing(QTextEdit *edit);

    int keptLayouts() const { return int(m_kept.size()); }

private:
    void onContentsChange(int from, int charsRemoved, int charsAdded);
    void onScrolled();
    QTextBlock blockAt(qreal y) const;
    void keep(const QTextBlock &block);
    void release(int blockNumber);
    void releaseOutside(int first, int last);
    int visibleLines() const;

    QTextEdit *m_edit;
    QList<int> m_kept; // numbers of the paragraphs whose shaped text is kept, oldest first
};
