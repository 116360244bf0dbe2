#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace orvella::tools {

// `video-job TARGET VIDEO --storage-path P`: queues one video job for a chat message, gallery
// medium or class video document and runs the background video service until the queue is empty;
// prints the target document as it ended.
class VideoJobCommand {
public:
    static QCoro::Task<int> run(QStringList words);
    static QString usage();
};

} // namespace orvella::tools
