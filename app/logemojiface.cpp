/*
 * Registers a bundled emoji font from the resources once per process, then places its family
 * second in a widget's font list, so the widget's own text family still comes first.
 */
#include "app/logemojiface.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QWidget>

namespace LogEmojiFace {

namespace {

constexpr const char *FacePath = ":/fonts/ruziro-log-emoji.ttf";

QString load()
{
    if (!QFile::exists(QString::fromLatin1(FacePath)))
        return QString();
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(FacePath));
    return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
}

} // namespace

QString family()
{
    static const QString loaded = load();
    return loaded;
}

void apply(QWidget *widget)
{
    const QString face = family();
    if (face.isEmpty())
        return;
    QFont font = widget->font();
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    if (families.contains(face))
        return;
    // Index 1 puts the face ahead of any fallbacks already listed. A face already present returns
    // early, so applying twice adds nothing.
    families.insert(1, face);
    font.setFamilies(families);
    widget->setFont(font);
}

} // namespace LogEmojiFace
