/*
 * Runs a video job service end to end on a local backend in a temporary folder, with fakes for the
 * compressor, the thumbnail maker and the cancellable upload. A test creates the target documents,
 * sends events to the service, waits until it is idle, then checks the stored documents, the
 * stored objects and a shared event list whose order shows what came first. The progress throttle
 * is tested alone with made-up times, and the last test runs the real ffmpeg wrappers on a script
 * that can hang. A job's target must exist beforehand, because a status write to a missing
 * document fails.
 */
#include "VideoServiceFixture.h"
#include "core/log/LogCapture.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>

using namespace orvella::features::chat;
using namespace orvella::features::chat::test;

namespace {

const QString processing = QStringLiteral("processing");
const QString error = QStringLiteral("error");
// The statuses of a job that succeeds, in the order they are written. The service's part ends at
// processing, where the backend takes over.
const QStringList fullRun{QStringLiteral("compressing"), QStringLiteral("uploading"), processing};

} // namespace

// Sends one job of each kind to the same service and waits for idle after each, so last() on the
// fakes' lists belongs to the current case. The lists are not cleared between cases; sizes are
// therefore compared with running totals.
TEST_F(VideoServiceTest, EachKindOfJobIsCompressedUploadedAndHandedOverOnItsTarget)
{
    struct Case {
        const char *name;
        QString event;
        QString targetPath;
        QVariantMap ids;
        bool withLocalPath; // else only the persisted path is sent
        // Set for the one kind that gets a thumbnail and whose document also receives the storage
        // path and the file name.
        bool chat;
    };
    const QList<Case> cases = {
        {"chat",
         BackgroundVideoService::chatEvent,
         QStringLiteral("chat_rooms/R1/messages/M1"),
         {{QStringLiteral("chatRoomId"), QStringLiteral("R1")},
          {QStringLiteral("messageId"), QStringLiteral("M1")}},
         true,
         true},
        {"gallery",
         BackgroundVideoService::galleryEvent,
         QStringLiteral("galleries/A1/media/V1"),
         {{QStringLiteral("albumId"), QStringLiteral("A1")},
          {QStringLiteral("mediaId"), QStringLiteral("V1")}},
         false,
         false},
        {"class video",
         BackgroundVideoService::classVideoEvent,
         QStringLiteral("class_videos/C1"),
         {{QStringLiteral("videoId"), QStringLiteral("C1")}},
         true,
         false},
    };
    // Counted up to 1 for the first case. It makes the file names distinct and is also the
    // expected number of compressions so far, so compressing one job twice fails the size check.
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        const DocumentPath path = target(c.targetPath);
        // Both files exist in each case, even when the job names just one. Each file's content
        // carries its own name, which lets the uploaded bytes show which of them was read.
        const QString persisted = video(QStringLiteral("persisted-%1.mp4").arg(number));
        const QString local = video(QStringLiteral("local-%1.mp4").arg(number));
        const QString storagePath = QStringLiteral("videos/%1.mp4").arg(number);
        QVariantMap data = c.ids;
        data.insert(QStringLiteral("persistedLocalPath"), persisted);
        if (c.withLocalPath)
            data.insert(QStringLiteral("localVideoPath"), local);
        data.insert(QStringLiteral("storagePath"), storagePath);

        service->handleEvent(c.event, data);
        runUntilIdle();

        EXPECT_EQ(statuses(path), fullRun);
        const DocumentSnapshot document = get(path);
        EXPECT_EQ(document.value(m::field::status).toString(), processing);
        // A job that succeeds leaves the field out altogether; an empty message would fail here.
        EXPECT_FALSE(document.data().contains(m::field::errorMessage));

        // The compressor got the first path there is, with the fixed settings.
        ASSERT_EQ(m_compressor->requests.size(), number);
        const VideoCompressionRequest &request = m_compressor->requests.last();
        EXPECT_EQ(request.path, c.withLocalPath ? local : persisted);
        EXPECT_EQ(request.qualityPreset, 6);
        EXPECT_EQ(request.frameRate, 30);
        EXPECT_FALSE(request.deleteSource);
        // A single check for three settings that must keep their defaults: it fails as soon as one
        // of them converts to true.
        EXPECT_FALSE(request.startTimeSeconds || request.durationSeconds || request.includeAudio);

        // The compressed file was uploaded, then removed; the source stays.
        const QString compressed = m_compressor->outputs.last();
        // The content passes through two helpers: local-1.mp4 holds "video local-1.mp4" and the
        // compressor puts "compressed " before it, so videos/1.mp4 must hold "compressed video
        // local-1.mp4". The gallery job, sent without a local path, ends with "compressed video
        // persisted-2.mp4".
        EXPECT_EQ(
            object(storagePath),
            std::optional<QByteArray>("compressed video " + QFileInfo(request.path).fileName().toUtf8()));
        EXPECT_FALSE(QFile::exists(compressed));
        EXPECT_TRUE(QFile::exists(request.path));

        // Presence is compared with the flag, so a gallery or class document that gains one of
        // these fields fails as well as a chat message that lacks one.
        EXPECT_EQ(document.data().contains(m::field::localThumbnailPath), c.chat);
        EXPECT_EQ(document.data().contains(m::field::storagePath), c.chat);
        EXPECT_EQ(document.data().contains(m::field::fileName), c.chat);
        if (c.chat) {
            ASSERT_EQ(m_thumbnails->requests.size(), 1);
            // The thumbnail and the file name are taken from the persisted path, although the same
            // job's compression read the local one.
            EXPECT_EQ(m_thumbnails->requests.at(0).videoPath, persisted);
            EXPECT_EQ(m_thumbnails->requests.at(0).timeMs, 0);
            EXPECT_EQ(m_thumbnails->requests.at(0).quality, 50);
            EXPECT_EQ(document.value(m::field::localThumbnailPath).toString(),
                      m_dir.filePath(QStringLiteral("thumbnail-1.webp")));
            EXPECT_EQ(document.value(m::field::storagePath).toString(), storagePath);
            EXPECT_EQ(document.value(m::field::fileName).toString(), QFileInfo(persisted).fileName());
        }
    }
    EXPECT_EQ(m_thumbnails->requests.size(), 1) << "only chat messages get a thumbnail";
}

// Sends two jobs while the first is compressing and checks the order in four ways: the
// compressor's requests, the jobFinished signals, the status writes and the log.
TEST_F(VideoServiceTest, JobsRunOneAtATimeInTheOrderTheyArrive)
{
    // Created before the first event, so that the first job's start line is captured too.
    orvella::core::log::LogCapture log;
    // Leaves a wide margin: M2 and M3 are sent after 20 ms, while M1 needs 60 ms to compress.
    m_compressor->delay = std::chrono::milliseconds(60);
    QStringList finished;
    QObject::connect(service.get(), &BackgroundVideoService::jobFinished,
                     [&](const QString &, const QString &path, const QString &status) {
                         finished << path + QLatin1Char(' ') + status;
                     });
    QList<DocumentPath> targets;
    for (const QString &id : {QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")})
        targets << target(QStringLiteral("chat_rooms/R/messages/") + id);

    service->handleEvent(BackgroundVideoService::chatEvent,
                         chatJob(QStringLiteral("R"), QStringLiteral("M1"), video(QStringLiteral("1.mp4"))));
    // The first job starts within handleEvent itself, so this holds before the event loop has run
    // again.
    EXPECT_TRUE(service->isProcessing());
    // The others arrive while the first one compresses.
    await(QCoro::sleepFor(std::chrono::milliseconds(20)));
    service->handleEvent(BackgroundVideoService::chatEvent,
                         chatJob(QStringLiteral("R"), QStringLiteral("M2"), video(QStringLiteral("2.mp4"))));
    service->handleEvent(BackgroundVideoService::chatEvent,
                         chatJob(QStringLiteral("R"), QStringLiteral("M3"), video(QStringLiteral("3.mp4"))));
    // M1 left the queue when it started, so the length counts the two waiting jobs.
    EXPECT_EQ(service->queueLength(), 2);
    runUntilIdle();

    EXPECT_EQ(m_compressor->maxRunning, 1);
    ASSERT_EQ(m_compressor->requests.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_compressor->requests.at(i).path.endsWith(QStringLiteral("/%1.mp4").arg(i + 1)));
    EXPECT_EQ(finished, (QStringList{QStringLiteral("chat_rooms/R/messages/M1 processing"),
                                     QStringLiteral("chat_rooms/R/messages/M2 processing"),
                                     QStringLiteral("chat_rooms/R/messages/M3 processing")}));
    // A job's last write comes before the next job's first one.
    QStringList order;
    // Cuts the leading word off: "status chat_rooms/R/messages/M1 compressing" becomes
    // "chat_rooms/R/messages/M1 compressing".
    for (const QString &event : events)
        if (event.startsWith(QStringLiteral("status ")))
            order << event.section(QLatin1Char(' '), 1);
    QStringList expected;
    // Builds nine entries, three statuses for each of the three targets. Comparing the whole list
    // catches two jobs whose writes interleave, which a check per document would miss.
    for (const DocumentPath &path : targets)
        for (int i = 0; i < 3; ++i)
            expected << path.toString() + QLatin1Char(' ') + fullRun.at(i);
    EXPECT_EQ(order, expected);

    QStringList starts;
    for (const QString &line : log.lines())
        if (line.startsWith(QStringLiteral("Starting job of type")))
            starts << line;
    // The length is logged after the job has been taken out: M1 leaves 0, M2 leaves M3 waiting and
    // so 1, M3 leaves 0.
    EXPECT_EQ(starts, (QStringList{QStringLiteral("Starting job of type: chat. Queue length is now: 0"),
                                   QStringLiteral("Starting job of type: chat. Queue length is now: 1"),
                                   QStringLiteral("Starting job of type: chat. Queue length is now: 0")}));
    EXPECT_TRUE(log.contains(QStringLiteral("[BG_SERVICE] Chat video job received.")));
}

// Each case queues a failing job and then a good one in the same room. The failing job must leave
// its error on the document and no compressed file on disk, and the good one must still make its
// full run.
TEST_F(VideoServiceTest, AFailedJobRecordsTheErrorRemovesItsCompressedFileAndTheNextJobRuns)
{
    struct Case {
        const char *name;
        // Alters a valid chat job before it is sent. It may be empty, when the failure comes from
        // the compressor's mode instead.
        std::function<void(QVariantMap &)> prepare;
        FakeCompressor::Mode mode;
        // The statuses the service tries to write, including those the store refuses, since the
        // recording store notes a write before passing it on.
        QStringList statuses;
        QString message; // empty: no status at all
        bool compressed; // a compressed file was made (and must be gone)
    };
    const QList<Case> cases = {
        {"no video path",
         [](QVariantMap &job) {
             job.remove(QStringLiteral("localVideoPath"));
             job.remove(QStringLiteral("persistedLocalPath"));
         },
         FakeCompressor::Mode::Copy,
         {error},
         QStringLiteral("Failed to process video: Local video path is missing."),
         false},
        {"compressor fails",
         {},
         FakeCompressor::Mode::Fail,
         {QStringLiteral("compressing"), error},
         QStringLiteral("Failed to process video: encoder crashed"),
         false},
        {"compressor returns nothing",
         {},
         FakeCompressor::Mode::Null,
         {QStringLiteral("compressing"), error},
         QStringLiteral("Failed to process video: Video compression returned a null file."),
         false},
        {"upload refused",
         [](QVariantMap &job) {
             // The path leads out of the storage folder, so the local storage refuses it. That
             // happens after compression, which makes this the case where a compressed file has to
             // be cleaned up.
             job.insert(QStringLiteral("storagePath"), QStringLiteral("../outside.mp4"));
         },
         FakeCompressor::Mode::Copy,
         {QStringLiteral("compressing"), QStringLiteral("uploading"), error},
         QStringLiteral("Failed to process video: Invalid object path"),
         true},
        // The target is gone, so even the error cannot be written: the job just ends.
        {"target missing",
         [](QVariantMap &job) { job.insert(QStringLiteral("messageId"), QStringLiteral("gone")); },
         FakeCompressor::Mode::Copy,
         {QStringLiteral("compressing"), error},
         QString(),
         false},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        // A room for each case keeps the documents and recorded statuses of the cases apart, as
        // the event list is not cleared here.
        const QString room = QStringLiteral("R%1").arg(number);
        target(QStringLiteral("chat_rooms/%1/messages/bad").arg(room));
        const DocumentPath next = target(QStringLiteral("chat_rooms/%1/messages/good").arg(room));
        QVariantMap job = chatJob(room, QStringLiteral("bad"), video(QStringLiteral("bad.mp4")));
        if (c.prepare)
            c.prepare(job);
        // Built from the job after prepare has changed it: the last case looks at
        // chat_rooms/R5/messages/gone, not at the "bad" document created above.
        const DocumentPath failing =
            DocumentPath::parse(QStringLiteral("chat_rooms/%1/messages/%2")
                                    .arg(room, job.value(QStringLiteral("messageId")).toString()));
        // The fake's lists keep growing over the cases, so the checks below work on the
        // difference.
        const auto requestsBefore = m_compressor->requests.size();
        const auto outputsBefore = m_compressor->outputs.size();
        // The next compression uses the mode up and sets it back to Copy, so Fail and Null hit the
        // bad job and the good one behind it compresses normally.
        m_compressor->mode = c.mode;
        service->handleEvent(BackgroundVideoService::chatEvent, job);
        // Queued behind it.
        service->handleEvent(BackgroundVideoService::chatEvent,
                             chatJob(room, QStringLiteral("good"), video(QStringLiteral("good.mp4"))));
        runUntilIdle();

        EXPECT_EQ(statuses(failing), c.statuses) << "the writes tried";
        const DocumentSnapshot document = get(failing);
        if (c.message.isEmpty()) {
            // Also shows that the attempted error write did not create the missing document.
            EXPECT_FALSE(document.exists());
        } else {
            EXPECT_EQ(document.value(m::field::status).toString(), error);
            EXPECT_TRUE(document.value(m::field::errorMessage).toString().startsWith(c.message))
                << document.value(m::field::errorMessage).toString().toStdString();
        }
        // An error as the very first status means the job stopped before compressing, so the
        // single new request must come from the good job.
        if (c.statuses.first() == error) {
            EXPECT_EQ(m_compressor->requests.size(), requestsBefore + 1) << "only the next job compressed";
        }
        // The good job adds one output in each case, so a second one can come only from the
        // failing job. The refused upload adds two, the other cases one.
        EXPECT_EQ(m_compressor->outputs.size() > outputsBefore + 1, c.compressed);
        for (const QString &output : m_compressor->outputs)
            EXPECT_FALSE(QFile::exists(output)) << output.toStdString();
        EXPECT_EQ(statuses(next), fullRun);
    }
}

// Uses uploads that do not end by themselves within the limit. The service has to cancel, wait for
// the upload to return, and only then delete the compressed file and write the error, because the
// upload may still be reading that file.
TEST_F(VideoServiceTest, AnUploadPastTheLimitIsCancelledAndWaitedForBeforeTheJobFails)
{
    BackgroundVideoService::Options options;
    // This limit has to run on real time: the test's clock stands still while the scripted upload
    // hangs.
    options.uploadLimit = std::chrono::milliseconds(150);
    // Replaces the service made in SetUp, which has not been given a job yet.
    makeService(options);
    struct Case {
        const char *name;
        ScriptedStorage::Upload upload;
    };
    // The second storage finishes the upload although it was cancelled: that late object must
    // not stay, or the backend would still turn the failed job into a video.
    const QList<Case> cases = {
        {"stops when cancelled", ScriptedStorage::Upload::Hang},
        {"finishes after being cancelled", ScriptedStorage::Upload::FinishAfterCancel}};
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        // The "upload ended" entry carries no path, so one left from the first case would be found
        // in the second. The flag on the next lines is reset for the same reason.
        events.clear();
        m_storage->upload = c.upload;
        m_storage->sourcePresentAtEnd.reset();
        const QString message = QStringLiteral("M%1").arg(number);
        const DocumentPath path = target(QStringLiteral("chat_rooms/R/messages/") + message);
        const QVariantMap job =
            chatJob(QStringLiteral("R"), message, video(message + QStringLiteral(".mp4")));
        service->handleEvent(BackgroundVideoService::chatEvent, job);
        runUntilIdle();

        EXPECT_EQ(statuses(path),
                  (QStringList{QStringLiteral("compressing"), QStringLiteral("uploading"), error}));
        EXPECT_EQ(get(path).value(m::field::errorMessage).toString(),
                  QStringLiteral("Failed to process video: The upload did not finish within 150 ms."));
        // The upload had ended, still finding its file, before the error was written.
        const auto ended = events.indexOf(QStringLiteral("upload ended"));
        const auto failed = events.indexOf(QStringLiteral("status %1 error").arg(path.toString()));
        // indexOf gives -1 for a missing entry, which would pass the comparison below, so its
        // presence is checked first.
        ASSERT_GE(ended, 0);
        EXPECT_LT(ended, failed);
        EXPECT_EQ(m_storage->sourcePresentAtEnd, std::optional<bool>(true));
        EXPECT_FALSE(QFile::exists(m_compressor->outputs.last()));
        // In the second case the object really was stored after the cancellation, so its absence
        // shows that the service removed it. In the first case nothing was stored.
        EXPECT_EQ(object(job.value(QStringLiteral("storagePath")).toString()), std::nullopt);
    }
    // An upload within the limit is not disturbed.
    m_storage->upload = ScriptedStorage::Upload::Real;
    const DocumentPath quick = target(QStringLiteral("chat_rooms/R/messages/quick"));
    service->handleEvent(
        BackgroundVideoService::chatEvent,
        chatJob(QStringLiteral("R"), QStringLiteral("quick"), video(QStringLiteral("q.mp4"))));
    runUntilIdle();
    EXPECT_EQ(get(quick).value(m::field::status).toString(), processing);
}

// Feeds reports to a throttle with explicit times, so no real time passes. A report is let through
// when more than the interval has gone by, when the fraction has moved by more than the step, or
// when it reaches 1.
TEST(ProgressThrottleTest, WritesAtMostEveryIntervalUnlessTheFractionJumpsOrEnds)
{
    struct Report {
        double fraction;
        qint64 ms;
        bool written;
    };
    struct Case {
        const char *name;
        QList<Report> reports;
    };
    // Both limits are exclusive: 0.05 at 500 ms is still refused, 0.06 at 501 ms passes. Distances
    // count from the last report let through, not the last one seen: after 0.10, the refused 0.15
    // does not move the base, so 0.1501 is 0.0501 away and passes. Moves backwards count too, as
    // from 1.0 to 0.0.
    const QList<Case> cases = {
        {"the first report", {{0.01, 0, true}}},
        {"small steps within the interval",
         {{0.0, 0, true}, {0.02, 100, false}, {0.05, 500, false}, {0.06, 501, true}}},
        {"a step above five per cent", {{0.10, 0, true}, {0.15, 10, false}, {0.1501, 20, true}}},
        {"the end, even right after a write", {{0.97, 0, true}, {1.0, 10, true}, {1.0, 20, true}}},
        // Shared by the jobs: the next upload's start is far from the last one's end.
        {"a new upload after a finished one", {{1.0, 0, true}, {0.0, 10, true}, {0.01, 20, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh throttle for each case, since it remembers its last write.
        ProgressThrottle throttle(std::chrono::milliseconds(500), 0.05);
        for (const Report &r : c.reports)
            EXPECT_EQ(throttle.take(r.fraction, r.ms), r.written) << r.fraction << " at " << r.ms << " ms";
    }
}

TEST_F(VideoServiceTest, UploadProgressIsWrittenThrottledAndLandsBeforeTheHandOver)
{
    // 10 MB reported in 32 KiB steps every 50 ms.
    const qint64 total = 10 * 1024 * 1024;
    // 10 MiB divided by 32 KiB gives exactly 320 reports, so the last one equals the total.
    const qint64 step = 32 * 1024;
    for (qint64 sent = step; sent <= total; sent += step)
        m_storage->progressScript.append({sent, total});
    // The script moves the test's clock and does not sleep, so sixteen seconds of upload pass at
    // once.
    m_storage->progressStepMs = 50;
    const DocumentPath path = target(QStringLiteral("class_videos/V"));
    service->handleEvent(BackgroundVideoService::classVideoEvent,
                         QVariantMap{{QStringLiteral("videoId"), QStringLiteral("V")},
                                     {QStringLiteral("localVideoPath"), video(QStringLiteral("v.mp4"))},
                                     {QStringLiteral("storagePath"), QStringLiteral("class_videos/V.mp4")}});
    runUntilIdle();

    QList<qint64> written;
    qsizetype lastProgress = -1;
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (events.at(i).startsWith(QStringLiteral("progress class_videos/V "))) {
            // The third word of "progress class_videos/V 32768" is the number of bytes.
            written << events.at(i).section(QLatin1Char(' '), 2).toLongLong();
            lastProgress = i;
        }
    }
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(written.first(), step);
    EXPECT_EQ(written.last(), total);
    // Eleven reports (550 ms, 3.4 %) apart: the ten within 500 ms are skipped, except the last one.
    for (qsizetype i = 1; i + 1 < written.size(); ++i)
        EXPECT_EQ((written.at(i) - written.at(i - 1)) / step, 11) << written.at(i);
    // Reports 1, 12, 23 and so on up to 1 + 29 * 11 = 320 are written, which makes 30.
    EXPECT_EQ(written.size(), 30) << "of 320 reports";
    const DocumentSnapshot document = get(path);
    EXPECT_EQ(document.value(QStringLiteral("bytesTransferred")).toInteger(), total);
    EXPECT_EQ(document.value(QStringLiteral("totalBytes")).toInteger(), total);
    // A progress write landing after the status would touch a document already handed over. A
    // missing status gives -1 and fails here as well.
    EXPECT_LT(lastProgress, events.indexOf(QStringLiteral("status class_videos/V processing")));
}

// The stop event arrives while M1 compresses and two jobs wait. M1 must complete normally, the
// waiting jobs must leave no trace on their documents, and stopped must be emitted once M1 is
// done.
TEST_F(VideoServiceTest, StopServiceDropsTheQueueLetsTheJobUnderWayFinishAndTakesNoMoreJobs)
{
    m_compressor->delay = std::chrono::milliseconds(50);
    // Connected before the stop is sent, so the signal cannot be missed.
    QSignalSpy stopped(service.get(), &BackgroundVideoService::stopped);
    QList<DocumentPath> targets;
    for (const QString &id : {QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")}) {
        targets << target(QStringLiteral("chat_rooms/R/messages/") + id);
        service->handleEvent(BackgroundVideoService::chatEvent,
                             chatJob(QStringLiteral("R"), id, video(id + QStringLiteral(".mp4"))));
    }
    // An event without data is no job.
    service->handleEvent(BackgroundVideoService::chatEvent, std::nullopt);
    EXPECT_EQ(service->queueLength(), 2);

    service->handleEvent(BackgroundVideoService::stopEvent, std::nullopt);
    EXPECT_EQ(service->queueLength(), 0);
    EXPECT_FALSE(service->isRunning());
    service->handleEvent(BackgroundVideoService::chatEvent,
                         chatJob(QStringLiteral("R"), QStringLiteral("M4"), video(QStringLiteral("M4.mp4"))));
    EXPECT_EQ(service->queueLength(), 0) << "no jobs after the stop";
    // wait runs the event loop, which M1 needs to get on. It returns true only for a signal
    // emitted during the wait, so stopping must not be reported while M1 is still under way.
    EXPECT_TRUE(stopped.wait(5000));

    EXPECT_EQ(get(targets.at(0)).value(m::field::status).toString(), processing);
    // An empty list means that not even an error was attempted for the dropped job.
    EXPECT_EQ(statuses(targets.at(1)), QStringList());
    EXPECT_EQ(statuses(targets.at(2)), QStringList());
    EXPECT_EQ(m_compressor->requests.size(), 1);
    EXPECT_FALSE(QFile::exists(m_compressor->outputs.first()));
    EXPECT_FALSE(service->isProcessing());
}

TEST_F(VideoServiceTest, AHungFfmpegIsEndedAtItsLimitTheJobFailsAndTheQueueGoesOn)
{
    // An ffmpeg that hangs on any file named "hang", and otherwise writes its output (the last
    // argument) at once.
    const QString script = m_dir.filePath(QStringLiteral("ffmpeg-that-hangs"));
    {
        // The inner scope closes the file, so the script is completely written before it is run.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // $* holds the arguments without the script's own name, so the "hang" in that name does
        // not count. exec turns the shell into sleep, so ending the started process leaves no
        // child behind. The loop leaves the last argument in last, and a leading "file:" is cut
        // off to get a plain path.
        file.write("#!/bin/sh\ncase \"$*\" in *hang*) exec sleep 60 ;; esac\n"
                   "for last; do :; done\nprintf 'made' > \"${last#file:}\"\n");
    }
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("FFMPEG", script.toUtf8());
    const QString hanging = video(QStringLiteral("hang.mp4"));
    const QString output = m_dir.filePath(QStringLiteral("out"));
    FfmpegVideoCompressor compressor(output, std::chrono::milliseconds(1500));
    FfmpegThumbnailMaker thumbnails(output, std::chrono::milliseconds(1500));
    BackgroundVideoService::Options options;
    // This service is not built by makeService, so it has to be given the test's clock here.
    options.monotonicMs = [this] { return clockMs; };
    BackgroundVideoService real(*m_store, *m_storage, compressor, thumbnails, options);
    real.start();

    struct Case {
        const char *name;
        QString event;
        QVariantMap job;
        QString targetPath;
        // The chat case expects error alone: its thumbnail is made before the first status is
        // written, so a hang there comes before "compressing".
        QStringList statuses;
        QString message;
    };
    const auto galleryJob = [&](const QString &media, const QString &file) {
        return QVariantMap{
            {QStringLiteral("albumId"), QStringLiteral("A")},
            {QStringLiteral("mediaId"), media},
            {QStringLiteral("localVideoPath"), file},
            {QStringLiteral("storagePath"), QStringLiteral("gallery_videos/%1.mp4").arg(media)}};
    };
    const QList<Case> cases = {
        {"the thumbnail of a chat video hangs",
         BackgroundVideoService::chatEvent,
         chatJob(QStringLiteral("R"), QStringLiteral("M"), hanging),
         QStringLiteral("chat_rooms/R/messages/M"),
         {error},
         QStringLiteral(
             "Failed to process video: ffmpeg did not finish within 1500 milliseconds and was stopped.")},
        {"the compression hangs",
         BackgroundVideoService::galleryEvent,
         galleryJob(QStringLiteral("G1"), hanging),
         QStringLiteral("galleries/A/media/G1"),
         {QStringLiteral("compressing"), error},
         QStringLiteral(
             "Failed to process video: ffmpeg did not finish within 1500 milliseconds and was stopped.")},
        {"the next job in the queue runs", BackgroundVideoService::galleryEvent,
         galleryJob(QStringLiteral("G2"), video(QStringLiteral("good.mp4"))),
         QStringLiteral("galleries/A/media/G2"), fullRun, QString()},
    };
    // All queued at once: the later jobs wait behind the hung ones.
    for (const Case &c : cases) {
        target(c.targetPath);
        real.handleEvent(c.event, c.job);
    }
    QElapsedTimer timer;
    timer.start();
    await(real.waitUntilIdle());
    // Two hung runs take about 3 seconds at their limits, whereas waiting for a single sleep would
    // take 60.
    EXPECT_LT(timer.elapsed(), 30'000) << "nothing waited for the hung program to end by itself";
    // The variable belongs to the whole process and would reach later tests. It is cleared only
    // once the queue is idle, when no job can need it any more.
    qunsetenv("FFMPEG");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentPath path = DocumentPath::parse(c.targetPath);
        EXPECT_EQ(statuses(path), c.statuses);
        // For the job that succeeds the field is absent, which reads as the empty string expected.
        EXPECT_EQ(get(path).value(m::field::errorMessage).toString(), c.message);
    }
    EXPECT_TRUE(object(QStringLiteral("gallery_videos/G2.mp4")).has_value());
    // Covers the good job too, whose compressed file must be gone after its upload.
    EXPECT_TRUE(QDir(output).entryList(QDir::Files).isEmpty()) << "no output of a stopped run is left";
}
