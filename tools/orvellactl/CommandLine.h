#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvella::tools {

// The words after a command's name: positional arguments and "--name value..." options.
// Each command declares the options it takes and how many values each has, so that a value that
// starts with "-" (a negative number, "-Infinity") is still read as a value.
class CommandLine {
public:
    struct Option {
        Option(QString name, int values, int optionalValues = 0, QStringList choices = {})
            : name(std::move(name)), values(values), optionalValues(optionalValues),
              choices(std::move(choices))
        {
        }
        QString name;       // without the dashes
        int values;         // how many words follow it
        int optionalValues; // words that may follow, when they are one of `choices`
        QStringList choices;
    };

    // Throws CommandError::usage for an unknown option or a missing value.
    static CommandLine parse(const QStringList &words, const QList<Option> &options);

    const QStringList &positional() const { return m_positional; }
    bool has(const QString &name) const { return m_options.contains(name); }
    // Every occurrence of a repeatable option, each with its values.
    QList<QStringList> all(const QString &name) const { return m_options.value(name); }
    // The value of a single-valued option given once (the last one wins).
    std::optional<QString> value(const QString &name) const;

    // Throws CommandError::usage unless there are between `min` and `max` positional words.
    void expectPositional(qsizetype min, qsizetype max, const QString &usage) const;

private:
    QStringList m_positional;
    QHash<QString, QList<QStringList>> m_options;
};

} // namespace orvella::tools
