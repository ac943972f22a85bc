/*
 * Implements Prompts with real Qt dialogs. Message boxes are built on the stack and run modally.
 * Input boxes are made on the heap through InputBox, so a parent destroyed during exec takes the
 * dialog with it. Every box goes through TitleWidth::keepTitleWhole before it runs. File dialogs
 * go straight to QFileDialog's static helpers, whose empty result on cancel is passed on
 * unchanged.
 */
#include "dialogs/prompts.h"

#include "dialogs/titlewidth.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

// The boxes are built here rather than through Qt's static helpers so that each
// keeps its title whole; they behave as those helpers do.
namespace {

// Returns whichever standard button closed the box, cast back from the int that exec gives.
QMessageBox::StandardButton ask(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                const QString &text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // Applied before exec, because exec does not return until the box closes.
    TitleWidth::keepTitleWhole(&box);
    return QMessageBox::StandardButton(box.exec());
}

// An input box on the heap, as Qt's own helpers keep it: its parent may be
// destroyed while it is open, and takes the box with it.
struct InputBox
{
    explicit InputBox(QWidget *parent) : dialog(new QInputDialog(parent)) {}
    // If the parent has already destroyed the dialog, the QPointer reads null and deleting null
    // does nothing, so the box is never deleted twice.
    ~InputBox() { delete dialog.data(); }
    InputBox(const InputBox &) = delete;
    InputBox &operator=(const InputBox &) = delete;

    // False when cancelled or when the box went away meanwhile.
    bool run()
    {
        TitleWidth::keepTitleWhole(dialog.data());
        // The pointer is checked after exec returns: if the parent went away during the modal
        // loop, the result is false and callers return before touching the dialog.
        return dialog->exec() == QDialog::Accepted && dialog;
    }

    QPointer<QInputDialog> dialog;
};

} // namespace

void QtPrompts::warning(QWidget *parent, const QString &title, const QString &text)
{
    ask(QMessageBox::Warning, parent, title, text, QMessageBox::Ok);
}

bool QtPrompts::question(QWidget *parent, const QString &title, const QString &text)
{
    return ask(QMessageBox::Question, parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<QString> QtPrompts::getText(QWidget *parent, const QString &title, const QString &label,
                                          bool password)
{
    InputBox box(parent);
    // The reference is used only after run() has reported that the box still exists.
    QInputDialog &dialog = *box.dialog;
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    // A password request masks the typed characters; otherwise they are echoed as typed.
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    if (!box.run())
        return std::nullopt;
    return dialog.textValue();
}

std::optional<int> QtPrompts::getInt(QWidget *parent, const QString &title, const QString &label, int value,
                                     int minimum, int maximum, int step)
{
    InputBox box(parent);
    QInputDialog &dialog = *box.dialog;
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    // The range is set before the value, so the value is placed within the caller's bounds rather
    // than the dialog's previous ones.
    dialog.setIntRange(minimum, maximum);
    dialog.setIntValue(value);
    dialog.setIntStep(step);
    if (!box.run())
        return std::nullopt;
    return dialog.intValue();
}

std::optional<QString> QtPrompts::getItem(QWidget *parent, const QString &title, const QString &label,
                                          const QStringList &items, int current)
{
    InputBox box(parent);
    QInputDialog &dialog = *box.dialog;
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(items);
    // A current index outside the list, such as -1, leaves the combo box on its own default
    // choice.
    if (current >= 0 && current < items.size())
        dialog.setTextValue(items.at(current));
    // A non-editable combo box means the returned text is always one of the given items.
    dialog.setComboBoxEditable(false);
    if (!box.run())
        return std::nullopt;
    return dialog.textValue();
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
