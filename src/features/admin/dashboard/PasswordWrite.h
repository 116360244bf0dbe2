#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace orvella::cloud {
class DocumentStore;
}
namespace orvella::core {
class UserProvider;
}

namespace orvella::features::admin::dashboard {

// Stores a new edit-mode password for the administrator `uid` (a field update of the existing
// users document), then refreshes the signed-in user's profile. Write failures propagate.
QCoro::Task<> writeEditModePassword(cloud::DocumentStore &store, core::UserProvider &userProvider,
                                    QString uid, QString password);

} // namespace orvella::features::admin::dashboard
