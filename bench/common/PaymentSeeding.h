#pragma once

// The payment data of a bench class and the class report's reads made one after another, shared
// by the benchmarks that compare them with the report's own concurrent reads.

#include "cloud/DocumentStore.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace orvella::bench {

cloud::DocumentPath benchStudentPath(const QString &id);
cloud::CollectionPath benchPlansPath();

// A plan of four installments for class `classIndex` (two of them past), and two payments for each
// of its `classSize` students.
void seedPayments(cloud::DocumentStore &store, int classIndex, int classSize);

// The report's reads, each awaited before the next is asked: the class query, then per student the
// private plan, the class plan when there is none, and the transactions. Answers the reads made.
QCoro::Task<int> sequentialReportReads(cloud::DocumentStore &store, QString classId);

} // namespace orvella::bench
