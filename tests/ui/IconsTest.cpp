/*
 * Checks icons and theme by rendering them to images and examining pixels. Icons are drawn in a
 * given colour and layout direction, then matching pixels are counted or whole images compared.
 * The theme tests change application-wide state (font, style sheet, palette, message handler), so
 * each saves what it changes and puts it back for the tests that follow.
 */
#include "ui/Icons.h"

#include "ui/ConfirmationDialog.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvella::ui;

namespace {

// Counts nearly opaque pixels whose red, green and blue each differ from the wanted colour by less
// than 8. For a wanted red of 200, a pixel with 193 matches and one with 192 does not. The alpha
// limit leaves out the faint antialiased edges.
int pixelsOfColour(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && std::abs(pixel.red() - colour.red()) < 8 &&
                std::abs(pixel.green() - colour.green()) < 8 && std::abs(pixel.blue() - colour.blue()) < 8)
                ++count;
        }
    }
    return count;
}

TEST(IconsTest, EveryIconDrawsInTheColourAskedFor)
{
    for (const IconName name : Icons::all()) {
        // The existence check comes first so that a missing resource is reported by its path and
        // not as an icon with too few pixels.
        ASSERT_TRUE(QFile::exists(Icons::resourcePath(name))) << Icons::resourcePath(name).toStdString();
        const QImage image = Icons::icon(name, Theme::error).pixmap(24, 24).toImage();
        EXPECT_GT(pixelsOfColour(image, Theme::error), 10) << Icons::resourcePath(name).toStdString();
        // Icons drawn without an explicit colour use onSurface, as the next test relies on, so any
        // such pixel would mean that part of the icon ignored the requested colour.
        EXPECT_EQ(pixelsOfColour(image, Theme::onSurface), 0) << Icons::resourcePath(name).toStdString();
    }
}

TEST(IconsTest, FilledRailIconsCoverMoreThanTheirOutlines)
{
    const QList<QPair<IconName, IconName>> pairs{
        {IconName::Dashboard, IconName::DashboardFilled}, {IconName::Class, IconName::ClassFilled},
        {IconName::People, IconName::PeopleFilled},       {IconName::School, IconName::SchoolFilled},
        {IconName::Payment, IconName::PaymentFilled},     {IconName::Settings, IconName::SettingsFilled},
        {IconName::Calendar, IconName::CalendarFilled},   {IconName::Print, IconName::PrintFilled},
    };
    for (const auto &[outlined, filled] : pairs) {
        const int outline = pixelsOfColour(Icons::icon(outlined).pixmap(48, 48).toImage(), Theme::onSurface);
        const int fill = pixelsOfColour(Icons::icon(filled).pixmap(48, 48).toImage(), Theme::onSurface);
        // The filled form has to cover over a quarter more than the outline. In whole numbers, an
        // outline of 401 pixels gives 2005 / 4 = 501, so the filled icon needs at least 502.
        EXPECT_GT(fill, outline * 5 / 4) << Icons::resourcePath(filled).toStdString();
    }
}

TEST(IconsTest, OnlyIconsThatPointSomewhereAreMirroredRightToLeft)
{
    // This list and Icons::isDirectional() have to agree for every icon, so a new directional icon
    // must be added here as well.
    const QList<IconName> directional{IconName::SignOut, IconName::Back, IconName::Send};
    for (const IconName name : Icons::all()) {
        SCOPED_TRACE(Icons::resourcePath(name).toStdString());
        EXPECT_EQ(Icons::isDirectional(name), directional.contains(name));
        const QImage leftToRight = Icons::icon(name, Theme::error).pixmap(48, 48).toImage();
        const QImage rightToLeft = Icons::icon(name, Theme::error, Qt::RightToLeft).pixmap(48, 48).toImage();
        EXPECT_EQ(Icons::icon(name, Theme::error, Qt::LeftToRight).pixmap(48, 48).toImage(), leftToRight);
        if (Icons::isDirectional(name)) {
            // Without this check a symmetric drawing would pass the mirror comparison below even
            // if nothing were flipped.
            EXPECT_NE(rightToLeft, leftToRight);
            EXPECT_EQ(rightToLeft, leftToRight.mirrored(true, false));
        } else {
            EXPECT_EQ(rightToLeft, leftToRight);
        }
    }
}

TEST(ThemeTest, RegistersTheArabicFontWhenTheResourceIsThere)
{
    // The expected result depends on the build: registration should report true exactly when both
    // font files are among the resources.
    const bool available = QFile::exists(QStringLiteral(":/fonts/NotoNaskhArabic-Regular.ttf")) &&
                           QFile::exists(QStringLiteral(":/fonts/NotoNaskhArabic-Bold.ttf"));
    const QFont before = QGuiApplication::font();
    EXPECT_EQ(Theme::registerFonts(), available);
    if (available) {
        EXPECT_TRUE(QGuiApplication::font().families().contains(Theme::arabicFontFamily()));
    }
    QGuiApplication::setFont(before);
}

TEST(ThemeTest, StyleSheetAppliesAndPaintsDestructiveButtonsRed)
{
    auto *const app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const QString sheetBefore = app->styleSheet();
    const QPalette paletteBefore = QApplication::palette();

    QStringList warnings;
    // A message handler is a plain function pointer, so the lambda cannot capture. It reaches the
    // local list through this static pointer, which is valid only while the list exists.
    static QStringList *sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            if (message.contains(QStringLiteral("style"), Qt::CaseInsensitive))
                sink->append(message);
        });
    Theme::applyTheme(*app);

    QWidget parent;
    ConfirmationDialog::ask(
        &parent,
        {QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("Delete"), QStringLiteral("Cancel"), true},
        [](bool) {});
    auto *const dialog = parent.findChild<ConfirmationDialog *>();
    ASSERT_NE(dialog, nullptr);
    auto *const confirm = dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"));
    // Style sheet rules take effect when a widget is polished, so polishing is forced before the
    // button is grabbed.
    confirm->ensurePolished();
    const QImage button = confirm->grab().toImage();
    // At half height the rounded corners are out of the way, and 12 px from the left is meant to
    // hit the button's fill and not its label.
    const QColor middleOfEdge = button.pixelColor(12, button.height() / 2);
    dialog->reject();

    // The previous handler returns before the warnings list goes out of scope, since the temporary
    // one writes into that list.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::pageBackground);
    EXPECT_EQ(middleOfEdge, Theme::error);

    app->setStyleSheet(sheetBefore);
    QApplication::setPalette(paletteBefore);
}

} // namespace
