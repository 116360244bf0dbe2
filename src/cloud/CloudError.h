/*
 * Defines the exception that carries cloud failures, along with the code strings to compare
 * against. Callers tell cases apart by code() and can show message(), while handlers that know
 * only std::exception get both joined through what().
 */
#pragma once

#include <QException>
#include <QString>
#include <exception>
#include <string>

namespace orvella::cloud {

// A failure of a cloud operation. The code is one of Firestore's or Firebase Auth's
// canonical strings ("not-found", "failed-precondition", "wrong-password", ...).
// It is a QException so that it crosses threads through QFuture unchanged.
class CloudError : public QException {
public:
    CloudError(QString code, QString message);

    // QFuture keeps a clone() and rethrows it with raise(). Both must name this class: the
    // inherited versions would cut the object down to a QException and lose the code and message.
    // A subclass needs its own pair.
    void raise() const override { throw *this; }
    CloudError *clone() const override { return new CloudError(*this); }

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    // The pointer is valid only while this object lives.
    const char *what() const noexcept override { return m_what.c_str(); }

    static CloudError invalidArgument(const QString &message);
    static CloudError notFound(const QString &message);
    static CloudError failedPrecondition(const QString &message);
    static CloudError unavailable(const QString &message);
    static CloudError internal(const QString &message);

private:
    QString m_code;
    QString m_message;
    // Must stay below the other two: members are initialised in declaration order, and this one is
    // built from them.
    std::string m_what;
};

namespace ErrorCode {
// Inline, so that sources including this header share one object for each code.
inline const QString InvalidArgument = QStringLiteral("invalid-argument");
inline const QString NotFound = QStringLiteral("not-found");
inline const QString AlreadyExists = QStringLiteral("already-exists");
inline const QString FailedPrecondition = QStringLiteral("failed-precondition");
inline const QString PermissionDenied = QStringLiteral("permission-denied");
inline const QString Unavailable = QStringLiteral("unavailable");
inline const QString Aborted = QStringLiteral("aborted");
inline const QString Internal = QStringLiteral("internal");
inline const QString Cancelled = QStringLiteral("cancelled");
inline const QString DeadlineExceeded = QStringLiteral("deadline-exceeded");
inline const QString ResourceExhausted = QStringLiteral("resource-exhausted");
inline const QString Unauthenticated = QStringLiteral("unauthenticated");
inline const QString Unknown = QStringLiteral("unknown");
inline const QString Unimplemented = QStringLiteral("unimplemented");
inline const QString DataLoss = QStringLiteral("data-loss");
} // namespace ErrorCode

} // namespace orvella::cloud
