#pragma once

#include "dialogs/prompts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Answers the panel's dialogs from a script and records what was asked.
// Each answer is taken in order; an unscripted question fails the test loudly
// (answered as cancel / No) so that a missing answer is never mistaken for a pass.
class ScriptedPrompts : public Prompts
{
public:
    struct Asked
    {
        QString kind; // "warning", "question", "text", "int", "item", "file", "savefile"
        QString title;
        QString text;    // the text or label shown
        QVariant detail; // int: preset value; item: the item list; file: the filter
    };

    // Queue answers: bool for questions, QString for text/item/file, int for int.
    // An invalid QVariant answers "cancel".
    void answer(const QVariant &value) { m_answers.append(value); }
    void cancel() { m_answers.append(QVariant()); }

    const QList<Asked> &asked() const { return m_asked; }
    int pending() const { return int(m_answers.size()); }
    int unscripted() const { return m_unscripted; }
    void clear()
    {
        m_asked.clear();
        m_answers.clear();
        m_unscripted = 0;
    }

    void warning(QWidget *, const QString &title, const QString &text) override
    {
        m_asked.append({QStringLiteral("warning"), title, text, {}});
    }
    bool question(QWidget *, const QString &title, const QString &text) override
    {
        m_asked.append({QStringLiteral("question"), title, text, {}});
        const QVariant v = take();
        return v.isValid() && v.toBool();
    }
    std::optional<QString> getText(QWidget *, const QString &title, const QString &label,
                                   bool password) override
    {
        m_asked.append({QStringLiteral("text"), title, label, password});
        const QVariant v = take();
        if (!v.isValid())
            return std::nullopt;
        return v.toString();
    }
    std::optional<int> getInt(QWidget *, const QString &title, const QString &label, int value, int minimum,
                              int maximum, int step) override
    {
        m_asked.append({QStringLiteral("int"), title, label, QVariantList{value, minimum, maximum, step}});
        const QVariant v = take();
        if (!v.isValid())
            return std::nullopt;
        return v.toInt();
    }
    std::optional<QString> getItem(QWidget *, const QString &title, const QString &label,
                                   const QStringList &items, int current) override
    {
        m_asked.append({QStringLiteral("item"), title, label, QVariantList{items, current}});
        const QVariant v = take();
        if (!v.isValid())
            return std::nullopt;
        return v.toString();
    }
    QString getOpenFileName(QWidget *, const QString &title, const QString &directory,
                            const QString &filter) override
    {
        m_asked.append({QStringLiteral("file"), title, directory, filter});
        const QVariant v = take();
        return v.isValid() ? v.toString() : QString();
    }
    QString getSaveFileName(QWidget *, const QString &title, const QString &suggested,
                            const QString &filter) override
    {
        m_asked.append({QStringLiteral("savefile"), title, suggested, filter});
        const QVariant v = take();
        return v.isValid() ? v.toString() : QString();
    }

private:
    QVariant take()
    {
        if (m_answers.isEmpty()) {
            ++m_unscripted;
            return {};
        }
        return m_answers.takeFirst();
    }

    QList<QVariant> m_answers;
    QList<Asked> m_asked;
    int m_unscripted = 0;
};
