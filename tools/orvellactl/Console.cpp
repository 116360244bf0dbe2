/*
 * Sends each line to stdout or stderr through one helper that adds the newline and flushes, with
 * text turned into UTF-8 first.
 */
#include "Console.h"

#include <cstdio>

namespace orvella::tools {

namespace {

void write(std::FILE *stream, const QByteArray &line)
{
    // The explicit length keeps zero bytes inside a line.
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

void Console::out(const QByteArray &line)
{
    write(stdout, line);
}

void Console::out(const QString &line)
{
    write(stdout, line.toUtf8());
}

void Console::error(const QString &line)
{
    write(stderr, QStringLiteral("orvellactl: %1").arg(line).toUtf8());
}

} // namespace orvella::tools
