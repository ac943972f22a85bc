#include "profiles/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// Qt 6.4's QSaveFile::commit() can report success after a short write (no error
// is set when write() stores fewer bytes than given) or after the flush inside
// commit() failed on a full disk, and then renames a truncated file over the old
// one. So every write is checked for its full length and the buffer is flushed
// explicitly before commit(); anything short cancels the whole write.
bool writeChecked(QSaveFile &file, const char *data, qint64 size, QString *error)
{
    const qint64 written = file.write(data, size);
    if (written != size) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(error,
                    written < 0
                        ? reason
                        : QStringLiteral("записано %1 из %2 байт (%3)").arg(written).arg(size).arg(reason));
    }
    return true;
}

bool finish(QSaveFile &file, QString *error)
{
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(error, reason);
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

} // namespace

namespace AtomicFile {

bool write(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    if (!writeChecked(file, bytes.constData(), bytes.size(), error))
        return false;
    return finish(file, error);
}

bool copy(const QString &source, const QString &target, QString *error)
{
    // A FIFO or a device would block the window on open or never end.
    if (!QFileInfo(source).isFile())
        return fail(error, QStringLiteral("это не обычный файл"));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, in.errorString());

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(error, out.errorString());
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(block.data(), block.size());
        if (got < 0) {
            out.cancelWriting();
            return fail(error, in.errorString());
        }
        if (got == 0)
            break;
        if (!writeChecked(out, block.constData(), got, error))
            return false;
    }
    return finish(out, error);
}

} // namespace AtomicFile
