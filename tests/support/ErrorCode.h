#pragma once

#include "Await.h"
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

// The CloudError code that awaiting `task` throws, or "none".
template <typename T> QString errorCodeOf(QCoro::Task<T> &&task)
{
    return errorCodeOf([&] { (void)await(std::move(task)); });
}
