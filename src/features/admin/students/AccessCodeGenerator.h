#pragma once

#include "cloud/DocumentStore.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace orvella::features::admin::students {

// Access codes are what a parent types to link to a student: "{schoolId}-" and eight decimal
// digits. They are credentials, so the digits come from the system's cryptographic generator, and
// a code already held by a student of the school is drawn again.
class AccessCodeGenerator {
public:
    static constexpr int digitCount = 8;
    static constexpr int maxDraws = 10;
    // A digit from 0 to 9.
    using DigitSource = std::function<int()>;

    // `store` must outlive the generator.
    explicit AccessCodeGenerator(cloud::DocumentStore &store);

    // One code, not checked against the school.
    static QString draw(const std::optional<QString> &schoolId);
    // A code that no student of the school holds (one query per draw). Fails with `aborted` when
    // every draw is taken, which only a rigged source can make happen.
    QCoro::Task<QString> generate(std::optional<QString> schoolId) const;

    // Tests: replace the system generator (nullptr restores it).
    static void setDigitSourceForTesting(DigitSource source);

private:
    cloud::DocumentStore &m_store;
};

} // namespace orvella::features::admin::students
