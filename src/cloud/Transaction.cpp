/*
 * Buffers writes in m_writes and takes a non-empty buffer as the sign that reading is over. The
 * write methods just append and return the transaction for chaining; paths and values are not
 * checked at that point.
 */
#include "Transaction.h"

namespace orvella::cloud {

Transaction &Transaction::set(const DocumentPath &path, ValueMap data, bool merge)
{
    m_writes.set(path, std::move(data), merge);
    return *this;
}

Transaction &Transaction::create(const DocumentPath &path, ValueMap data)
{
    m_writes.create(path, std::move(data));
    return *this;
}

Transaction &Transaction::update(const DocumentPath &path, ValueMap fields)
{
    m_writes.update(path, std::move(fields));
    return *this;
}

Transaction &Transaction::remove(const DocumentPath &path)
{
    m_writes.remove(path);
    return *this;
}

void Transaction::checkReadAllowed(const DocumentPath &path) const
{
    if (!path.isValid())
        throw CloudError::invalidArgument(QStringLiteral("A transaction read needs a document path."));
    // One buffered write blocks later reads of other documents too, not just of the one written.
    if (!m_writes.isEmpty())
        throw CloudError::invalidArgument(
            QStringLiteral("Firestore transactions require all reads to be executed before all writes "
                           "(read of %1).")
                .arg(path.toString()));
}

} // namespace orvella::cloud
