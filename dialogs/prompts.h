#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Every message box, input box and file dialog of the panel goes through this one
// interface: the real Qt dialogs by default, scripted answers in tests.
class Prompts
{
public:
    virtual ~Prompts() = default;

    // Warning box with one OK button.
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
    // Yes/No question; true only for Yes.
    virtual bool question(QWidget *parent, const QString &title, const QString &text) = 0;
    // Text input; nothing when cancelled.
    virtual std::optional<QString> getText(QWidget *parent, const QString &title, const QString &label,
                                           bool password) = 0;
    // Integer input; nothing when cancelled.
    virtual std::optional<int> getInt(QWidget *parent, const QString &title, const QString &label, int value,
                                      int minimum, int maximum, int step) = 0;
    // Non-editable item choice; nothing when cancelled.
    virtual std::optional<QString> getItem(QWidget *parent, const QString &title, const QString &label,
                                           const QStringList &items, int current) = 0;
    // File-open dialog; an empty text when cancelled.
    virtual QString getOpenFileName(QWidget *parent, const QString &title, const QString &directory,
                                    const QString &filter) = 0;
    // File-save dialog (asks before replacing a file); an empty text when cancelled.
    // `suggested` is the folder or the proposed file path.
    virtual QString getSaveFileName(QWidget *parent, const QString &title, const QString &suggested,
                                    const QString &filter) = 0;
};

// The real dialogs.
class QtPrompts : public Prompts
{
public:
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    bool question(QWidget *parent, const QString &title, const QString &text) override;
    std::optional<QString> getText(QWidget *parent, const QString &title, const QString &label,
                                   bool password) override;
    std::optional<int> getInt(QWidget *parent, const QString &title, const QString &label, int value,
                              int minimum, int maximum, int step) override;
    std::optional<QString> getItem(QWidget *parent, const QString &title, const QString &label,
                                   const QStringList &items, int current) override;
    QString getOpenFileName(QWidget *parent, const QString &title, const QString &directory,
                            const QString &filter) override;
    QString getSaveFileName(QWidget *parent, const QString &title, const QString &suggested,
                            const QString &filter) override;
};
