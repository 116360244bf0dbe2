// Year-end work at the scale of a large platform: promoting a class of 500 among 200,000 students
// on the local store, and printing the list of a class of 500; each beside its baseline (the
// store's own batch of the same writes; the same table written as plain text), in one run.

#include "cloud/local/LocalDocumentStore.h"
#include "common/LargeSchool.h"
#include "core/model/DataModel.h"
#include "features/admin/reports/StudentListPdf.h"
#include "features/admin/year_end/ClassMove.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>

using namespace orvella;
using features::admin::reports::ReportRow;
using features::admin::reports::StudentList;
using features::admin::reports::StudentListPdf;
using features::admin::year_end::ClassMove;
namespace field = model::field;

namespace {

using bench::Figure;
using bench::milliseconds;
const QString &schoolId = bench::benchSchoolId;

QString classId(int index)
{
    return bench::benchClassId(index);
}

QString nameOf(int i)
{
    return bench::benchStudentName(i);
}

// Builds the table for both the PDF and the plain-text runs, so the two time the same rows. Names
// come from the index, and codes count up from BEN-10000000: row index 44 of the 45-student list
// gets BEN-10000044.
StudentList listOf(int rows)
{
    StudentList list{StudentListPdf::title(false, QStringLiteral("Class 0")),
                     StudentListPdf::generatedLine(QDateTime::currentDateTime()),
                     {}};
    for (int i = 0; i < rows; ++i)
        list.rows.append({nameOf(i), QStringLiteral("Class 0"), QStringLiteral("BEN-%1").arg(10000000 + i)});
    return list;
}

// The baseline for the PDF: it writes the same title, date line and four columns, but does no font
// or layout work. The gap between the two timings is therefore the cost of making the PDF.
QByteArray plainText(const StudentList &list)
{
    QByteArray bytes;
    QTextStream out(&bytes);
    out << list.title << '\n' << list.generated << "\nNo.\tStudent Name\tClass\tAccess Code\n";
    for (int i = 0; i < list.rows.size(); ++i) {
        const ReportRow &row = list.rows.at(i);
        // The printed number starts at 1 while the index starts at 0, so the last row of a
        // 45-student list reads 45.
        out << (i + 1) << '\t' << row.name << '\t' << row.className << '\t' << row.accessCode << '\n';
    }
    // QTextStream buffers what it is given, so the text must be flushed into the array before the
    // array is returned.
    out.flush();
    return bytes;
}

} // namespace

// Works in four steps: seed or reuse the store, time the promotions, time the PDF and text lists,
// then print every figure together at the end. Seeding is timed separately and enters none of the
// figures.
int main(int argc, char *argv[])
{
    // Fonts need a GUI application; nothing is shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption studentsOption(QStringLiteral("students"),
                                            QStringLiteral("Students in the store."), QStringLiteral("n"),
                                            QStringLiteral("200000"));
    const QCommandLineOption classOption(QStringLiteral("class-size"), QStringLiteral("Students per class."),
                                         QStringLiteral("n"), QStringLiteral("500"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each operation."),
                                        QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"), QStringLiteral("Keep the seeded store in this folder for the next run."),
        QStringLiteral("dir"));
    const QCommandLineOption pdfOption(QStringLiteral("write-pdf"),
                                       QStringLiteral("Also write the list of 45 students to this file."),
                                       QStringLiteral("file"));
    parser.addOptions({studentsOption, classOption, runsOption, dataOption, pdfOption});
    parser.process(app);
    const int students = parser.value(studentsOption).toInt();
    // A class is promoted in a single commit, so its size is capped at what one batch may hold.
    const int classSize = std::min(parser.value(classOption).toInt(), bench::batchLimit);
    // At least one run is made, so each figure has a sample to take a median from. Text that is
    // not a number converts to 0 and becomes 1 here.
    const int runs = std::max(1, parser.value(runsOption).toInt());
    QTextStream out(stdout);

    // Declared before the store, so it is destroyed after it: the folder is deleted only once the
    // store has let go of its files. With the data option set, the store opens in the given folder
    // and this one stays unused.
    QTemporaryDir temporary;
    const QString folder = parser.isSet(dataOption) ? parser.value(dataOption) : temporary.path();
    auto store = cloud::local::LocalDocumentStore::open({folder, bench::loadIndexes()});
    const auto studentsPath = cloud::CollectionPath::parse(model::collection::students);
    // The count decides what happens to the folder: an equal count reuses the seeding, 0 seeds it
    // now, and anything else stops the run. A folder with 200000 students opened with a students
    // option of 1000 is refused, not topped up.
    const qint64 present = QCoro::waitFor(
        store->count(cloud::Query(studentsPath).where(field::schoolId, cloud::FilterOp::Equal, schoolId)));
    if (present != students) {
        if (present != 0)
            throw std::runtime_error("the data folder holds another seeding; use an empty one");
        out << "seeding " << students << " students in classes of " << classSize << " ..." << Qt::endl;
        const double seeding = milliseconds([&] { bench::seedStudents(*store, students, classSize); });
        out << "seeded in " << QString::number(seeding / 1000, 'f', 1) << " s" << Qt::endl;
    }

    // Class 0 moves to class 1 and back, so every run moves a full class of active students.
    Figure appPromotion{QStringLiteral("promote 500: read + one batch (application)"), {}};
    Figure storeBatch{QStringLiteral("the same 500 updates as one store batch"), {}};
    const auto clock = cloud::Clock::system();
    for (int run = 0; run < runs; ++run) {
        // Even runs take class 0 to class 1 and odd runs take class 1 to class 0. Each run also
        // undoes its own move below, so the next one finds both classes as they were.
        const QString from = classId(run % 2 == 0 ? 0 : 1);
        const QString to = classId(run % 2 == 0 ? 1 : 0);
        // Kept outside the timed lambda because the way back updates exactly the documents that
        // were read here.
        QList<cloud::DocumentSnapshot> read;
        // This sample covers both the query for the active students and the commit, since the
        // application has to wait for both.
        appPromotion.samples.append(milliseconds([&] {
            read = QCoro::waitFor(ClassMove::readActiveStudents(*store, schoolId, from));
            QCoro::waitFor(store->commit(ClassMove::promotion(read, to, to, clock->now())));
        }));
        // Back again with the store's batch alone: the writes the application made, without its read.
        cloud::WriteBatch back;
        // Filling the batch happens outside the timer, so the baseline sample holds the commit
        // alone. Both the class ID and the class name are set to the ID, matching the promotion
        // above, which passes the same value for both.
        for (const cloud::DocumentSnapshot &student : read)
            back.update(
                student.path(),
                {{field::classId, from}, {field::className, from}, {field::lastPromotedAt, clock->now()}});
        storeBatch.samples.append(milliseconds([&] { QCoro::waitFor(store->commit(std::move(back))); }));
    }

    // The font is loaded once before the loop, so no PDF sample includes the time of loading it
    // here.
    const QString family = StudentListPdf::loadFont().family.value_or(QString());
    const StudentList big = listOf(classSize);
    const StudentList small = listOf(45);
    Figure pdfBig{QStringLiteral("PDF of 500 students"), {}};
    Figure textBig{QStringLiteral("the same table as plain text"), {}};
    Figure pdfSmall{QStringLiteral("PDF of 45 students (one call, as on the UI thread)"), {}};
    qsizetype pdfBytes = 0;
    for (int run = 0; run < runs; ++run) {
        // The size is kept for the last line of the report; each run overwrites it, so the value
        // printed is that of the final run.
        pdfBig.samples.append(milliseconds([&] { pdfBytes = StudentListPdf::build(big, family).size(); }));
        textBig.samples.append(milliseconds([&] { (void)plainText(big); }));
        pdfSmall.samples.append(milliseconds([&] { (void)StudentListPdf::build(small, family); }));
    }

    // The list is built once more here, outside the timers, so writing the file does not touch the
    // figures. A failed open or a negative result from the write ends the run with an exception.
    if (parser.isSet(pdfOption)) {
        QFile file(parser.value(pdfOption));
        if (!file.open(QIODevice::WriteOnly) || file.write(StudentListPdf::build(small, family)) < 0)
            throw std::runtime_error("could not write the list of 45 students");
    }

    // Prints one figure per line, with the name padded to 52 characters on its right so the
    // columns line up. The ratio appears only when a baseline is given and its median is above
    // zero, which avoids a division by zero. A median of 30 ms against a baseline of 12 ms prints
    // x2.5.
    const auto row = [&](const Figure &figure, const Figure *baseline) {
        out << QStringLiteral("%1  median %2 ms  worst %3 ms")
                   .arg(figure.name, -52)
                   .arg(figure.median(), 9, 'f', 2)
                   .arg(figure.worst(), 9, 'f', 2);
        if (baseline && baseline->median() > 0)
            out << QStringLiteral("  x%1 of the baseline")
                       .arg(figure.median() / baseline->median(), 0, 'f', 1);
        out << Qt::endl;
    };
    out << "store: " << students << " students; class of " << classSize << "; " << runs << " runs"
        << Qt::endl;
    // The promotion is compared with the bare batch, so its ratio shows what the read and the
    // building of the batch add.
    row(appPromotion, &storeBatch);
    row(storeBatch, nullptr);
    row(pdfBig, &textBig);
    row(textBig, nullptr);
    row(pdfSmall, nullptr);
    // Whole-number division drops the remainder: 51711 bytes print as 50 KiB.
    out << "PDF of " << classSize << " students: " << pdfBytes / 1024 << " KiB" << Qt::endl;
    return 0;
}
