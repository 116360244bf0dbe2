#pragma once

#include "cloud/CloudError.h"
#include "cloud/ForwardingDocumentStore.h"
#include "cloud/Timestamp.h"
#include "cloud/WriteBatch.h"
#include "core/async/BlockingWait.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>
#include <QTest>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>

namespace orvella::cloud {
class ObjectStorage;
}
namespace orvella::features {
struct AppContext;
}

namespace orvella::features::admin {
class AdminPanelPage;
}

namespace orvella::features::super_admin {
class SuperAdminDashboardPage;
}

namespace orvella::tools {

// Helpers shared by the renderer and the sections' scenes.

// The real store, except that every live query fails as one without its composite index does,
// with `message` as the store's explanation.
class MissingIndexStore final : public cloud::ForwardingDocumentStore {
public:
    MissingIndexStore(cloud::DocumentStore &inner, QString message)
        : ForwardingDocumentStore(inner), m_message(std::move(message))
    {
    }
    cloud::ListenerRegistration listenQuery(cloud::Query, cloud::QuerySnapshotHandler,
                                            cloud::ErrorHandler onError) override
    {
        return failLater(std::move(onError), cloud::CloudError::failedPrecondition(m_message));
    }

private:
    QString m_message;
};

template <typename T> T run(QCoro::Task<T> &&task)
{
    return core::async::blockingWait(std::move(task));
}

inline void waitFor(const std::function<bool()> &condition, const char *what, int timeoutMs = 10000)
{
    if (!QTest::qWaitFor(condition, timeoutMs))
        throw std::runtime_error(std::string("the screens tool did not reach: ") + what);
}

template <typename T> T *find(QWidget *root, const char *name = nullptr)
{
    return name ? root->findChild<T *>(QString::fromLatin1(name)) : root->findChild<T *>();
}

// Waits until a dialog of that object name below `root` is shown.
inline QDialog *shownDialog(QWidget *root, const char *name)
{
    QDialog *dialog = nullptr;
    waitFor([&] { return (dialog = find<QDialog>(root, name)) && dialog->isVisible(); }, name);
    return dialog;
}

// Closes a dialog and waits until it has gone, so the next one is not mistaken for it.
inline void closeDialog(QDialog *dialog)
{
    dialog->reject();
    QTest::qWait(50);
}

// The signed-in panel a section's scenes start from, and how they save a picture.
struct Scene {
    features::admin::AdminPanelPage &panel;
    // Saves the window under `name`; with a dialog, the dialog drawn over the dimmed window.
    std::function<void(const QString &name, QWidget *dialog)> save;
    // The application's services; a scene may swap the store for one that fails, and puts it back.
    features::AppContext &context;
    // The path of a further file named `name` among the pictures (a rendered PDF page).
    std::function<QString(const QString &name)> filePath = {};
    // Saves another top-level window under `name`.
    std::function<void(const QString &name, QWidget *window)> saveWindow = {};
};

// Documents the students' scenes need beyond the demo school, added to the seeding batch.
void addStudentSceneDocuments(cloud::WriteBatch &batch, const cloud::Timestamp &now);

// The year-end scenes' Arabic-named class with Kurdish and Arabic names.
void addYearEndSceneDocuments(cloud::WriteBatch &batch, const cloud::Timestamp &now);

void renderStudentScenes(const Scene &scene);
void renderYearEndScenes(const Scene &scene);
// The settings' photos go into the file storage; the documents that show them into the batch.
void addSettingsSceneData(cloud::ObjectStorage &storage, cloud::WriteBatch &batch,
                          const cloud::Timestamp &now);
void renderSettingsScenes(const Scene &scene);
void renderClassScenes(const Scene &scene);
void renderTeacherScenes(const Scene &scene);
// A class of the demo school with one student of every payment status.
void addPaymentReportSceneDocuments(cloud::WriteBatch &batch, const cloud::Timestamp &now);
void renderPaymentReportScenes(const Scene &scene);

// Writes `pdf` beside `pngPath` and renders its first page there as a PNG.
void renderFirstPage(const QByteArray &pdf, const QString &pngPath);
void renderPlanScenes(const Scene &scene);
// A student with a private plan of paid, overdue and open installments, and the payment scenes.
void addStudentPaymentSceneDocuments(cloud::WriteBatch &batch, const cloud::Timestamp &now);
void renderStudentPaymentScenes(const Scene &scene);

// The platform operator's pages (English only): further schools for the list, then the scenes.
void addOperatorSceneDocuments(cloud::WriteBatch &batch, const cloud::Timestamp &now);
void renderOperatorScenes(features::super_admin::SuperAdminDashboardPage &page,
                          const std::function<void(const QString &name, QWidget *dialog)> &save);

} // namespace orvella::tools
