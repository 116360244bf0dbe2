/*
 * Turns a mail into a message file in the outbox folder. write prepares the folder, builds the
 * headers and the body in memory, and then saves them in one step, so a reader of the folder finds
 * either the complete file or none under the final name. The same random id serves as Message-ID
 * and as part of the file name.
 */
#include "Outbox.h"

#include "Sodium.h"
#include "cloud/CloudError.h"

#include <QDir>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>

namespace orvella::cloud::local {

namespace {

QByteArray header(QLatin1StringView name, const QString &value)
{
    // Header values come from validated addresses and our own texts: no CR or LF can slip in.
    QString clean = value;
    // A line break left in a value would end its header and start another one.
    clean.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return QByteArray(name.data(), name.size()) + ": " + clean.toUtf8() + "\r\n";
}

} // namespace

Outbox::Outbox(QString folder) : m_folder(std::move(folder)) {}

QString Outbox::write(const OutgoingMail &mail, Timestamp now) const
{
    if (!QDir().mkpath(m_folder))
        throw CloudError::unavailable(
            QStringLiteral("Cannot create the outbox folder \"%1\".").arg(m_folder));
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // UTC, because the Date header below carries a fixed +0000 offset.
    const QDateTime time = now.toDateTime().toUTC();
    const QString id = sodium::randomAlphanumeric(20);
    QByteArray message;
    // The C locale keeps day and month names English whatever the system's language.
    message += header(QLatin1StringView("Date"),
                      QLocale::c().toString(time, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")) +
                          QStringLiteral(" +0000"));
    message += header(QLatin1StringView("From"), mail.from);
    message += header(QLatin1StringView("To"), mail.to);
    message += header(QLatin1StringView("Subject"), mail.subject);
    message += header(QLatin1StringView("Message-ID"), QStringLiteral("<%1@orvella.local>").arg(id));
    message += header(QLatin1StringView("MIME-Version"), QStringLiteral("1.0"));
    message += header(QLatin1StringView("Content-Type"), QStringLiteral("text/plain; charset=UTF-8"));
    message += header(QLatin1StringView("Content-Transfer-Encoding"), QStringLiteral("8bit"));
    message += "\r\n";
    QString body = mail.body;
    // Reduced to LF first, or a body that already has CRLF would end its lines with CR CR LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString &line : body.split(QLatin1Char('\n')))
        message += line.toUtf8() + "\r\n";

    // Names sort by time; the id keeps messages of the same millisecond apart.
    const QString fileName = m_folder + QLatin1Char('/') +
                             time.toString(QStringLiteral("yyyyMMdd-hhmmss.zzz")) + QLatin1Char('-') + id +
                             QStringLiteral(".eml");
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw CloudError::unavailable(
            QStringLiteral("Cannot write to the outbox: %1").arg(file.errorString()));
    // Set before the content is written, so the text never lies in a file with wider permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(message);
    // Also reports a failed write above, as QSaveFile remembers the error and then refuses to
    // commit.
    if (!file.commit())
        throw CloudError::unavailable(
            QStringLiteral("Cannot write to the outbox: %1").arg(file.errorString()));
    return fileName;
}

} // namespace orvella::cloud::local
