/*
 * Describes one subject of a school, keeping an absent name or creation time apart from an empty
 * one.
 */
#pragma once

#include "FieldReaders.h"

namespace orvella::model {

struct Subject {
    QString id;
    std::optional<QString> name;
    QString schoolId;
    std::optional<cloud::Timestamp> createdAt;

    static Subject fromSnapshot(const cloud::DocumentSnapshot &document);
    cloud::ValueMap toFields() const;
};

} // namespace orvella::model
