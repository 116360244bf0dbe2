/*
 * Draws random access codes and checks them against the store. generate() builds a candidate with
 * draw(), asks for one student holding it and returns the first candidate nobody holds. The digits
 * come through nextDigit(), which prefers a replaced source to the system generator.
 */
#include "AccessCodeGenerator.h"

#include "core/model/DataModel.h"

#include <QRandomGenerator>

namespace orvella::features::admin::students {

namespace {

AccessCodeGenerator::DigitSource &digitSource()
{
    static AccessCodeGenerator::DigitSource source;
    return source;
}

int nextDigit()
{
    if (digitSource())
        return digitSource()();
    return int(QRandomGenerator::system()->bounded(10));
}

} // namespace

AccessCodeGenerator::AccessCodeGenerator(cloud::DocumentStore &store) : m_store(store) {}

void AccessCodeGenerator::setDigitSourceForTesting(DigitSource source)
{
    digitSource() = std::move(source);
}

QString AccessCodeGenerator::draw(const std::optional<QString> &schoolId)
{
    QString digits;
    digits.reserve(digitCount);
    // Digits are joined as text, so leading zeros stay: school "12" with 0, 4, 7, 1, 8, 8, 2, 3
    // gives "12-04718823".
    for (int i = 0; i < digitCount; ++i)
        digits.append(QChar(u'0' + nextDigit()));
    return schoolId ? *schoolId + u'-' + digits : digits;
}

QCoro::Task<QString> AccessCodeGenerator::generate(std::optional<QString> schoolId) const
{
    // The generator may go with its page while a query runs; the store outlives both.
    cloud::DocumentStore &store = m_store;
    for (int attempt = 0; attempt < maxDraws; ++attempt) {
        const QString code = draw(schoolId);
        cloud::Query query(cloud::CollectionPath::parse(model::collection::students));
        // Without a school the code has no prefix, so the search covers all students.
        if (schoolId)
            query = query.where(model::field::schoolId, cloud::FilterOp::Equal, cloud::Value(*schoolId));
        // One holder is enough to reject the code.
        query =
            query.where(model::field::studentAccessCode, cloud::FilterOp::Equal, cloud::Value(code)).limit(1);
        auto reading = store.getQuery(query);
        const cloud::QuerySnapshot holders = co_await std::move(reading);
        if (holders.isEmpty())
            co_return code;
    }
    throw cloud::CloudError(QStringLiteral("aborted"), QStringLiteral("No free access code was found."));
}

} // namespace orvella::features::admin::students
