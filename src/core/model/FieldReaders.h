#pragma once

#include "cloud/Snapshot.h"
#include "cloud/Timestamp.h"
#include "cloud/Value.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orvella::model {

// Readers for the typed records: they keep "absent" apart from "empty" where pages show a
// placeholder for a missing field.

// A text field when present and a string; nullopt otherwise.
std::optional<QString> optionalText(const cloud::DocumentSnapshot &document, const QString &field);
// A list of texts; absent or of another type reads as empty, non-string elements are skipped.
QStringList textList(const cloud::DocumentSnapshot &document, const QString &field);
std::optional<cloud::Timestamp> optionalTimestamp(const cloud::DocumentSnapshot &document,
                                                  const QString &field);
cloud::ValueArray toValueArray(const QStringList &texts);
// Writers: a field is written only when it has a value.
void putOptional(cloud::ValueMap &fields, const QString &name, const std::optional<QString> &value);
void putOptional(cloud::ValueMap &fields, const QString &name, const std::optional<cloud::Timestamp> &value);

} // namespace orvella::model
