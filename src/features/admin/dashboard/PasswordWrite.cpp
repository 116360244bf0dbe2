/*
 * Hashes a password, writes the hash as the single field of an update to the user's document, and
 * then reloads the profile.
 */
#include "PasswordWrite.h"

#include "EditModePassword.h"
#include "cloud/DocumentStore.h"
#include "core/model/DataModel.h"
#include "core/state/UserProvider.h"

namespace orvella::features::admin::dashboard {

QCoro::Task<> writeEditModePassword(cloud::DocumentStore &store, core::UserProvider &userProvider,
                                    QString uid, QString password)
{
    const cloud::DocumentPath path = cloud::CollectionPath::parse(model::collection::users).document(uid);
    cloud::ValueMap fields;
    fields.insert(model::field::editModePasswordHash, cloud::Value(hashEditModePassword(password)));
    auto write = store.update(path, std::move(fields));
    co_await std::move(write);
    // Starts only after the write has finished, so the reload cannot overtake it; a write that
    // throws skips it.
    auto reload = userProvider.loadProfile();
    co_await std::move(reload);
}

} // namespace orvella::features::admin::dashboard
