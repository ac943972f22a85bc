#include "app/mainwindow.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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

int main(int argc, char *argv[])
{
    defaultHandler = qInstallMessageHandler(messageHandler);
    QApplication app(argc, argv);
    // Qt's own texts (the log's context menu, the file dialog, OK/Cancel) in Russian.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    MainWindow window;
    window.show();
    return app.exec();
}
