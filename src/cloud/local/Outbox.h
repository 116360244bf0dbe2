#pragma once

#include "cloud/Timestamp.h"

#include <QString>

namespace orvella::cloud::local {

struct OutgoingMail {
    QString from;    // addr-spec, ASCII
    QString to;      // addr-spec, ASCII
    QString subject; // ASCII
    QString body;    // UTF-8 text; lines are sent with CRLF
};

// The local backend's "mail server": every message becomes one RFC 5322 file (.eml) in a folder,
// readable only by the owner because messages carry one-time links.
class Outbox {
public:
    explicit Outbox(QString folder);

    // Returns the file name; throws CloudError unavailable when it cannot be written.
    QString write(const OutgoingMail &mail, Timestamp now) const;
    QString folder() const { return m_folder; }

private:
    QString m_folder;
};

} // namespace orvella::cloud::local
