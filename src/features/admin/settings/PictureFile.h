#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvella::features::admin::settings {

// What the upload needs to know of a chosen picture file, learnt on a worker thread so that a large
// picture never holds up the page.
struct PictureFile {
    qint64 size = 0;
    // None when the format is not recognised or the picture does not decode.
    std::optional<int> width;
    std::optional<int> height;
    // Why a recognised picture did not decode; empty otherwise.
    QString decodeError;

    // Reads the size from the picture's header where its format has one, decoding the whole
    // picture only where it has not. Throws std::runtime_error when the file cannot be read.
    static QCoro::Task<PictureFile> inspect(QString path);
};

} // namespace orvella::features::admin::settings
