#include "dialogs/prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

void QtPrompts::warning(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

bool QtPrompts::question(QWidget *parent, const QString &title, const QString &text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtPrompts::getText(QWidget *parent, const QString &title, const QString &label,
                                          bool password)
{
    bool ok = false;
    const QString text = QInputDialog::getText(
        parent, title, label, password ? QLineEdit::Password : QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<int> QtPrompts::getInt(QWidget *parent, const QString &title, const QString &label, int value,
                                     int minimum, int maximum, int step)
{
    bool ok = false;
    const int result = QInputDialog::getInt(parent, title, label, value, minimum, maximum, step, &ok);
    if (!ok)
        return std::nullopt;
    return result;
}

std::optional<QString> QtPrompts::getItem(QWidget *parent, const QString &title, const QString &label,
                                          const QStringList &items, int current)
{
    bool ok = false;
    const QString item = QInputDialog::getItem(parent, title, label, items, current, false, &ok);
    if (!ok)
        return std::nullopt;
    return item;
}

QString QtPrompts::getOpenFileName(QWidget *parent, const QString &title, const QString &directory,
                                   const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, directory, filter);
}

QString QtPrompts::getSaveFileName(QWidget *parent, const QString &title, const QString &suggested,
                                   const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}
