#include "app/desktopsetup.h"

#include "common/portannouncement.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

namespace DesktopSetup {

namespace {

QtMessageHandler defaultHandler = nullptr;

// The big buttons' style sheets carry a box-shadow, which Qt's style engine does
// not draw and warns about on every repolish; the warning says nothing new.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message == QLatin1String("Unknown property box-shadow"))
        return;
    defaultHandler(type, context, message);
}

} // namespace

// Measured at 9 pt against every caption of the fixed layout and the dialogs
// (narrowest margin to its room, px; the emoji come from Noto Color Emoji):
//   Liberation Sans      all fit; 2 (tooltipCheckBox 74/76), 3 (modeToggleButton
//                        "ВАКУУМАТОР" 136/139)
//   Arimo                the same widths (the same metrics)
//   Nimbus Sans          all fit; 1 ("ВАКУУМАТОР" 138/139)
//   Nimbus Sans Narrow   all fit with 12 px or more, but its glyphs are cramped
//   DejaVu Sans Condensed  cut: "ВАКУУМАТОР" 143/139, "💡 Подсказки" 77/76
//   DejaVu Sans (Debian's default)  eight captions cut
// Liberation Sans keeps Arial's widths, closest to the font the layout was drawn in.
const QStringList &preferredFamilies()
{
    static const QStringList families = {
        QStringLiteral("Liberation Sans"),
        QStringLiteral("Arimo"),
        QStringLiteral("Nimbus Sans"),
        QStringLiteral("Nimbus Sans Narrow"),
    };
    return families;
}

QString chooseFamily(const QStringList &preferred, const QStringList &installed)
{
    for (const QString &family : preferred) {
        for (const QString &present : installed) {
            if (present.compare(family, Qt::CaseInsensitive) == 0)
                return present;
        }
    }
    return QString();
}

QString applyFont(QApplication &app)
{
#if defined(Q_OS_LINUX)
    const QString family = chooseFamily(preferredFamilies(), QFontDatabase::families());
    if (family.isEmpty())
        return QString();
    QFont font(family, FontPointSize);
    // The captions' emoji come from the colour emoji font rather than from whatever
    // monochrome font fontconfig would try first for a glyph the family lacks.
    const QString emoji = chooseFamily({QString::fromLatin1(EmojiFamily)}, QFontDatabase::families());
    if (!emoji.isEmpty())
        font.setFamilies({family, emoji});
    app.setFont(font);
    return family;
#else
    Q_UNUSED(app);
    return QString();
#endif
}

bool installQtTranslations(QCoreApplication &app, const QString &folder)
{
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), from)) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}

void installMessageFilter()
{
    defaultHandler = qInstallMessageHandler(messageHandler);
}

void settleRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString folder = PortAnnouncement::runtimeFolder();
    if (!folder.isEmpty())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

void prepare(QApplication &app)
{
    applyFont(app);
    installQtTranslations(app);
}

} // namespace DesktopSetup
