#include "lineframer.h"

void LineFramer::append(const QByteArray &bytes)
{
    // A caller that appends without draining would otherwise grow the buffer by every
    // line it has already taken; compacting only past the half keeps appends amortised.
    if (m_readOffset > 0 && m_readOffset >= m_buffer.size() / 2)
        compact();
    m_buffer.append(bytes);
}

bool LineFramer::nextLine(QString *line)
{
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', qMax(m_readOffset, m_scanOffset));
        if (end < 0) {
            m_scanOffset = m_buffer.size();
            compact();
            return false;
        }
        qsizetype length = end - m_readOffset;
        if (length > 0 && m_buffer.at(end - 1) == '\r')
            --length;
        // Decoding waits for the whole line, so a character split across two reads
        // decodes in one piece; invalid bytes become replacement characters.
        QString text = QString::fromUtf8(m_buffer.constData() + m_readOffset, length).trimmed();
        m_readOffset = end + 1;
        if (text.isEmpty())
            continue;
        if (line)
            *line = std::move(text);
        return true;
    }
}

bool LineFramer::discardOverflow()
{
    // Only the incomplete tail counts; complete lines not yet taken are kept. After
    // the lines are taken the whole rest has been searched and is the tail.
    qsizetype tailStart = m_readOffset;
    if (m_scanOffset < m_buffer.size())
        tailStart = qMax(m_readOffset, m_buffer.lastIndexOf('\n') + 1);
    if (m_buffer.size() - tailStart <= MaxTailBytes)
        return false;
    m_buffer.truncate(tailStart);
    m_scanOffset = qMin(m_scanOffset, m_buffer.size());
    compact();
    return true;
}

void LineFramer::clear()
{
    m_buffer.clear();
    m_readOffset = 0;
    m_scanOffset = 0;
}

qsizetype LineFramer::pendingBytes() const
{
    return m_buffer.size() - m_readOffset;
}

void LineFramer::compact()
{
    if (m_readOffset == 0)
        return;
    if (m_readOffset == m_buffer.size()) {
        clear(); // also gives back the memory of a large read
        return;
    }
    m_buffer.remove(0, m_readOffset);
    m_scanOffset = qMax<qsizetype>(0, m_scanOffset - m_readOffset);
    m_readOffset = 0;
}
