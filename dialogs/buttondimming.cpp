#include "dialogs/buttondimming.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>

namespace {

// The button's own sheet while a dimmed one stands in for it.
constexpr const char *OwnSheet = "ruziroOwnStyleSheet";

const QLatin1String DimmedDeclarations(
    "background: #d4d4d8; background-color: #d4d4d8; color: #8c8c96; border-color: #b4b4bc;");

class Watcher : public QObject
{
public:
    using QObject::QObject;

    static void apply(QPushButton *button)
    {
        const QString current = button->styleSheet();
        const QVariant own = button->property(OwnSheet);
        if (button->isEnabled()) {
            if (!own.isValid())
                return;
            button->setProperty(OwnSheet, QVariant());
            // Someone set a new sheet while the button was disabled: that one stays.
            if (current == ButtonDimming::dimmedSheet(own.toString()))
                button->setStyleSheet(own.toString());
            return;
        }
        if (current.isEmpty())
            return; // plain buttons are dimmed by the style itself
        if (own.isValid() && current == ButtonDimming::dimmedSheet(own.toString()))
            return;
        button->setProperty(OwnSheet, current);
        button->setStyleSheet(ButtonDimming::dimmedSheet(current));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // StyleChange follows a new sheet set on a disabled button that has been
        // shown; one that has not is seen when it is polished for showing.
        const QEvent::Type type = event->type();
        if (type == QEvent::EnabledChange || type == QEvent::StyleChange || type == QEvent::Polish) {
            if (auto *button = qobject_cast<QPushButton *>(watched))
                apply(button);
        }
        return false;
    }
};

QPointer<Watcher> watcher;

} // namespace

namespace ButtonDimming {

QString dimmedSheet(const QString &sheet)
{
    QString dimmed = sheet.trimmed();
    if (dimmed.contains(QLatin1Char('{'))) {
        // A sheet of rules: later rules of the same selector win.
        dimmed += QStringLiteral(" QPushButton { ") + DimmedDeclarations +
                  QStringLiteral(" } QPushButton:hover, QPushButton:pressed { ") + DimmedDeclarations +
                  QStringLiteral(" }");
    } else {
        // Bare declarations: later ones win.
        if (!dimmed.isEmpty() && !dimmed.endsWith(QLatin1Char(';')))
            dimmed += QLatin1Char(';');
        dimmed += QLatin1Char(' ') + DimmedDeclarations;
    }
    return dimmed;
}

void install()
{
    if (watcher || !qApp)
        return;
    watcher = new Watcher(qApp);
    qApp->installEventFilter(watcher);
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *button = qobject_cast<QPushButton *>(widget))
            Watcher::apply(button);
    }
}

} // namespace ButtonDimming
