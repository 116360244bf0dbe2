#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace orvella::cloud::firebase {

// Where each request's bearer token comes from: the signed-in account's ID token, refreshed
// before it expires. Empty while nobody is signed in (the request then goes out anonymous and the
// security rules decide).
class IdTokenSource {
public:
    virtual ~IdTokenSource() = default;
    // Fails with a CloudError when the token had to be refreshed and could not be.
    virtual QCoro::Task<QString> idToken() = 0;
};

} // namespace orvella::cloud::firebase
