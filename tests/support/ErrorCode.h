#pragma once

#include "cloud/CloudError.h"

#include <QString>

// The CloudError code that `f` throws, or "none".
template <typename F> QString errorCodeOf(F &&f)
{
    try {
        f();
    } catch (const orvella::cloud::CloudError &e) {
        return e.code();
    }
    return QStringLiteral("none");
}
