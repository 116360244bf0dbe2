#pragma once

// A signed-in administrator of school SCH and the scope a section page of the panel gets, over
// the real store or one the test decorates; message bars run a hundred times faster unless a test
// says otherwise.

#include "core/state/SchoolContext.h"
#include "core/state/SchoolDataService.h"
#include "features/admin/AdminScope.h"
#include "features/admin/EditModeProvider.h"
#include "support/AppFixture.h"
#include "ui/ConfirmationDialog.h"
#include "ui/MessageBar.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace orvella::test {

class SectionFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        m_uid = createAdmin(QStringLiteral("admin@school.test"), QStringLiteral("secret-1"),
                            cloud::Value(QStringLiteral("SCH")));
        signIn(QStringLiteral("admin@school.test"), QStringLiteral("secret-1"));
        await(context().schoolContext->loadSchoolId());
        ASSERT_EQ(context().schoolContext->schoolId(), QStringLiteral("SCH"));
        ui::MessageBar::setTimeScale(messageTimeScale());
        ui::ConfirmationDialog::clearPreparedAnswers();
        useStore(nullptr);
    }

    void TearDown() override
    {
        // Pages go before the scope and the stores they talk to.
        m_window.reset();
        ui::ConfirmationDialog::clearPreparedAnswers();
        ui::MessageBar::setTimeScale(1);
        AppFixture::TearDown();
    }

    // How fast message bars run (1 = real time).
    virtual double messageTimeScale() const { return 0.01; }

    // The scope of the next page: its store is `decorated`, or the real one; a fresh cache.
    features::admin::AdminScope &useStore(cloud::DocumentStore *decorated)
    {
        m_app = context();
        if (decorated)
            m_app.store = &recorded(*decorated);
        m_schoolData = std::make_unique<core::SchoolDataService>(*m_app.store);
        m_scope = std::make_unique<features::admin::AdminScope>(m_app, m_editMode, *context().schoolContext,
                                                                *m_schoolData);
        return *m_scope;
    }

    // A new 1280×800 window (the last one goes), for a page made with it as parent.
    QWidget *newWindow()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        return m_window.get();
    }

    // Shows the window holding `page` and lets it lay out.
    template <typename Page> Page *show(Page *page)
    {
        m_window->layout()->addWidget(page);
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QTest::qWait(20);
        return page;
    }

    template <typename Dialog> Dialog *waitForDialog(QWidget *owner, const char *name)
    {
        Dialog *dialog = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                dialog = owner->findChild<Dialog *>(QString::fromLatin1(name));
                return dialog && dialog->isVisible();
            },
            3000);
        return dialog;
    }

    QString lastMessage() const
    {
        ui::MessageBar *bar = m_window ? ui::MessageBar::of(m_window.get()) : nullptr;
        return bar && !bar->history().isEmpty() ? bar->history().constLast() : QString();
    }

    QList<cloud::DocumentSnapshot> all(const QString &collection)
    {
        return await(store().getQuery(cloud::Query(cloud::CollectionPath::parse(collection))));
    }

    QString m_uid;
    features::admin::EditModeProvider m_editMode;
    features::AppContext m_app;
    std::unique_ptr<core::SchoolDataService> m_schoolData;
    std::unique_ptr<features::admin::AdminScope> m_scope;
    std::unique_ptr<QWidget> m_window;
};

} // namespace orvella::test
