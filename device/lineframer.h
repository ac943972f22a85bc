#pragma once

#include <QByteArray>
#include <QString>

// Cuts the device's byte stream into report lines. Knows bytes, not ports: the
// window appends what a read brought and takes the complete lines one by one.
//
// A line ends at a line feed; one carriage return right before it is dropped; the
// bytes are decoded as UTF-8 only once the line is complete (so a character split
// across reads decodes whole), then trimmed; empty lines are skipped. The
// incomplete tail is bounded: more than MaxTailBytes left after the complete lines
// have been taken means the device is not sending lines, and the tail is dropped.
class LineFramer
{
public:
    static constexpr qsizetype MaxTailBytes = 10240;

    void append(const QByteArray &bytes);
    // The next complete, non-empty line; false when none is left.
    bool nextLine(QString *line);
    // To be called after the complete lines are taken: drops a tail above
    // MaxTailBytes and returns true when it did.
    bool discardOverflow();
    void clear();
    qsizetype pendingBytes() const;

private:
    void compact();

    QByteArray m_buffer;
    // Bytes before m_readOffset have been handed out; they are removed in one go once
    // the complete lines of a read are taken, so a read of many lines costs linear time.
    qsizetype m_readOffset = 0;
    // No line feed lies between m_readOffset and m_scanOffset: a tail that grows a few
    // bytes per read is not searched again from its start.
    qsizetype m_scanOffset = 0;
};
