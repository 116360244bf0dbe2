/*
 * Runs one background video job from the command line against the local store. The target's path
 * decides which event is sent and which IDs the job carries; the arguments are checked before the
 * session is opened, and the target must exist before the service starts. The service then gets
 * the one event and is awaited until idle. The target document is read again afterwards, because
 * its status and error message tell how the job ended.
 */
#include "VideoJobCommand.h"

#include "CollectionNames.h"
#include "CommandError.h"
#include "CommandLine.h"
#include "Console.h"
#include "InterruptWatcher.h"
#include "JsonValues.h"
#include "Session.h"
#include "cloud/CloudError.h"
#include "cloud/local/LocalDocumentStore.h"
#include "cloud/local/ObjectPath.h"
#include "core/model/DataModel.h"
#include "features/chat/BackgroundVideoService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace orvella::tools {

using features::chat::BackgroundVideoService;

namespace {

namespace c = model::collection;

const QString storagePathOption = QStringLiteral("storage-path");

// The event and the job's fields that name the target, from the target's path.
std::pair<QString, QVariantMap> eventFor(const cloud::DocumentPath &target)
{
    // The number of segments is tested first, which keeps the indexes in range. As an example,
    // chat_rooms/r1/messages/m7 gives the chat event with chat room ID r1 and message ID m7.
    const QStringList &s = target.segments();
    if (s.size() == 4 && s.at(0) == c::chatRooms && s.at(2) == c::messages)
        return {BackgroundVideoService::chatEvent,
                {{features::chat::videoJobKey::chatRoomId, s.at(1)},
                 {features::chat::videoJobKey::messageId, s.at(3)}}};
    if (s.size() == 4 && s.at(0) == c::galleries && s.at(2) == c::media)
        return {BackgroundVideoService::galleryEvent,
                {{features::chat::videoJobKey::albumId, s.at(1)},
                 {features::chat::videoJobKey::mediaId, s.at(3)}}};
    if (s.size() == 2 && s.at(0) == c::classVideos)
        return {BackgroundVideoService::classVideoEvent, {{features::chat::videoJobKey::videoId, s.at(1)}}};
    // Paths of other shapes end here, including a bare chat_rooms/r1, which names a room and not a
    // message.
    throw CommandError::usage(QStringLiteral("\"%1\" is not a video target: use chat_rooms/ROOM/messages/ID, "
                                             "galleries/ALBUM/media/ID or class_videos/ID.")
                                  .arg(target.toString()));
}

} // namespace

QString VideoJobCommand::usage()
{
    return QStringLiteral("video-job TARGET VIDEO --storage-path P   [--data DIR]");
}

QCoro::Task<int> VideoJobCommand::run(QStringList words)
{
    // The 1 says that --storage-path takes one value. That it was given at all is tested further
    // down.
    const CommandLine line = CommandLine::parse(words, {Session::dataOption(), {storagePathOption, 1}});
    line.expectPositional(2, 2, usage());
    const cloud::DocumentPath target = CollectionNames::document(line.positional().at(0));
    // The job starts with just the IDs taken from the path; the file and storage paths are added
    // to the same map below.
    auto [event, job] = eventFor(target);
    const QFileInfo video(line.positional().at(1));
    if (!video.isFile() || !video.isReadable())
        throw CommandError::usage(QStringLiteral("No readable video file at \"%1\".").arg(video.filePath()));
    const auto storagePath = line.value(storagePathOption);
    if (!storagePath)
        throw CommandError::usage(
            QStringLiteral("--storage-path is required.\nUsage: orvellactl %1").arg(usage()));
    // Called only for its check, with the segments thrown away: a malformed path is reported as a
    // usage error before a session exists.
    try {
        cloud::local::ObjectPath::segments(*storagePath);
    } catch (const cloud::CloudError &error) {
        throw CommandError::usage(
            QStringLiteral("Invalid storage path \"%1\": %2").arg(*storagePath, error.message()));
    }
    // Made absolute, so the job does not depend on the working directory. Both local path keys
    // name the user's own file, as no other copy is made here.
    job.insert(features::chat::videoJobKey::localVideoPath, video.absoluteFilePath());
    job.insert(features::chat::videoJobKey::persistedLocalPath, video.absoluteFilePath());
    job.insert(features::chat::videoJobKey::storagePath, *storagePath);

    Session session(Session::dataFolderOf(line));
    session.requireFolder();
    cloud::CloudServices &services = session.services();
    // Only the existence of the document is used from this first read, which saves compressing a
    // video that has nowhere to report to.
    const cloud::DocumentSnapshot before = co_await session.store().getDocument(target);
    if (!before.exists())
        throw CommandError::failure(
            QStringLiteral("No document at \"%1\": the job's target must exist.").arg(target.toString()));

    // The compressed file goes when the job ends; the thumbnail stays, as the message names it.
    features::chat::FfmpegVideoCompressor compressor(QDir::tempPath());
    features::chat::FfmpegThumbnailMaker thumbnails(QDir::tempPath());
    // The compressor and the thumbnail maker are declared before the service and so are destroyed
    // after it. Keep that order, since the service works with them.
    BackgroundVideoService service(*services.documents, *services.storage, compressor, thumbnails, {});
    QElapsedTimer clock;
    clock.start();
    // Ctrl+C lets the job under way end with its status and clean-up, as a stopped service does.
    InterruptWatcher watcher;
    // Connected before start(), so an interrupt is handled from the beginning of the run. The
    // service as context object ends the connection when it is destroyed, and the lambda cannot
    // then reach a dead service.
    QObject::connect(&watcher, &InterruptWatcher::interrupted, &service, [&service] {
        Console::error(QStringLiteral("Stopping once the job under way has ended."));
        service.stopService();
    });
    service.start();
    service.handleEvent(event, job);
    // Waits for the queue to drain, so the time below covers the whole job and the second read
    // sees its final state.
    co_await service.waitUntilIdle();
    Console::error(QStringLiteral("The job took %1 ms.").arg(clock.elapsed()));

    // The earlier snapshot dates from before the job, so what the job wrote shows only in a new
    // read.
    const cloud::DocumentSnapshot after = co_await session.store().getDocument(target);
    // Printed before the status is looked at, so the user sees the document even when the command
    // goes on to fail.
    Console::out(JsonValues(false).documentLine(after));
    const QString status = after.value(model::field::status).toString();
    if (status != model::videoStatus::processing)
        throw CommandError::failure(QStringLiteral("The video job ended as \"%1\": %2")
                                        .arg(status, after.value(model::field::errorMessage).toString()));
    co_return 0;
}

} // namespace orvella::tools
