#include "CommandLine.h"

#include "CommandError.h"

#include <algorithm>

namespace orvella::tools {

CommandLine CommandLine::parse(const QStringList &words, const QList<Option> &options)
{
    CommandLine line;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words.at(i);
        if (!word.startsWith(QStringLiteral("--")) || word.size() == 2) {
            line.m_positional << word;
            continue;
        }
        const QString name = word.mid(2);
        const auto option =
            std::find_if(options.cbegin(), options.cend(), [&](const Option &o) { return o.name == name; });
        if (option == options.cend())
            throw CommandError::usage(QStringLiteral("Unknown option \"%1\".").arg(word));
        QStringList values = words.mid(i + 1, option->values);
        // No value starts with "--" (JSON, operators and field names do not): a short option list
        // must not swallow the next option.
        const bool swallows = std::any_of(values.cbegin(), values.cend(), [&](const QString &v) {
            return v.startsWith(QStringLiteral("--")) &&
                   std::any_of(options.cbegin(), options.cend(),
                               [&](const Option &o) { return v.mid(2) == o.name; });
        });
        if (values.size() < option->values || swallows)
            throw CommandError::usage(
                QStringLiteral("Option \"%1\" needs %2 value(s).").arg(word).arg(option->values));
        i += option->values;
        for (int extra = 0; extra < option->optionalValues && i + 1 < words.size(); ++extra) {
            if (!option->choices.contains(words.at(i + 1)))
                break;
            values << words.at(++i);
        }
        line.m_options[name].append(values);
    }
    return line;
}

std::optional<QString> CommandLine::value(const QString &name) const
{
    const auto it = m_options.constFind(name);
    if (it == m_options.cend() || it->isEmpty() || it->last().isEmpty())
        return std::nullopt;
    return it->last().first();
}

void CommandLine::expectPositional(qsizetype min, qsizetype max, const QString &usage) const
{
    if (m_positional.size() < min || m_positional.size() > max)
        throw CommandError::usage(QStringLiteral("Usage: orvellactl %1").arg(usage));
}

} // namespace orvella::tools
