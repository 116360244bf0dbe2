#pragma once

#include "PdfDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class QPagedPaintDevice;

namespace orvella::features::admin::reports {

// One printed row per student.
struct ReportRow {
    QString name;
    QString className;
    QString accessCode;
};

struct StudentList {
    QString title;
    QString generated; // the "Generated: …" line
    QList<ReportRow> rows;
};

// How Arabic-script names reach the page. Platform: the text shaper lays the names out (drawn as
// outlines, with an invisible layer of the plain letters so that the PDF's text reads back as
// written). Manual: names are first rewritten with shapeArabicName() and drawn as text.
enum class NameShaping { Platform, Manual };

// The printable list of a class: A4 pages, 2 cm margins, a header block, then a bordered table
// whose header row repeats on every page it continues on. Laid out in points whatever the device's
// resolution.
class StudentListPdf {
public:
    static constexpr double pageWidth = pdf::pageWidth;
    static constexpr double pageHeight = pdf::pageHeight;
    static constexpr double margin = 56.69; // 2 cm

    // The list's title: English in every language.
    static QString title(bool unlinkedOnly, const QString &className);
    static QString generatedLine(const QDateTime &now);

    // Registers the bundled Arabic-script font; its family, or the reason it could not be loaded.
    struct FontLoad {
        std::optional<QString> family;
        QString error;
    };
    static FontLoad loadFont();

    // `fontFamily` empty: the writer's default fonts. Safe to call off the user-interface thread.
    static QByteArray build(const StudentList &list, const QString &fontFamily,
                            NameShaping shaping = NameShaping::Platform);
    // Paints the list onto a device whose page is A4; answers the number of pages.
    static int paint(QPagedPaintDevice &device, const StudentList &list, const QString &fontFamily,
                     NameShaping shaping = NameShaping::Platform);
};

} // namespace orvella::features::admin::reports
