/*
 * Builds the cloud exception and offers factories that pair a fixed code with a message.
 */
#include "CloudError.h"

namespace orvella::cloud {

// The text for what() joins the members, not the moved-from parameters, giving for example
// "not-found: No such user".
CloudError::CloudError(QString code, QString message)
    : m_code(std::move(code)), m_message(std::move(message)),
      m_what(QString(m_code + QStringLiteral(": ") + m_message).toStdString())
{
}

CloudError CloudError::invalidArgument(const QString &message)
{
    return {ErrorCode::InvalidArgument, message};
}

CloudError CloudError::notFound(const QString &message)
{
    return {ErrorCode::NotFound, message};
}

CloudError CloudError::failedPrecondition(const QString &message)
{
    return {ErrorCode::FailedPrecondition, message};
}

CloudError CloudError::unavailable(const QString &message)
{
    return {ErrorCode::Unavailable, message};
}

CloudError CloudError::internal(const QString &message)
{
    return {ErrorCode::Internal, message};
}

} // namespace orvella::cloud
