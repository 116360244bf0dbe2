#pragma once

// One school at platform scale on the local store, shared by the benchmarks that need it: active
// students in classes of a given size, written in batches of 500.

#include "cloud/DocumentStore.h"
#include "cloud/IndexDefinitions.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <algorithm>
#include <functional>

namespace orvella::bench {

inline const QString benchSchoolId = QStringLiteral("BEN");
inline constexpr int batchLimit = 500;

// The composite indexes of the repository's firestore.indexes.json (compiled into the program).
QList<cloud::CompositeIndex> loadIndexes();

QString benchClassId(int index);
QString benchStudentId(int index);
// Names in Latin and Arabic script, numbered so that every name differs.
QString benchStudentName(int index);

// `students` active students of benchSchoolId, `classSize` to a class (class i/classSize).
void seedStudents(cloud::DocumentStore &store, int students, int classSize);

// Milliseconds `work` took.
double milliseconds(const std::function<void()> &work);

struct Figure {
    QString name;
    QList<double> samples;

    double median() const
    {
        QList<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? 0 : sorted.at(sorted.size() / 2);
    }
    // The sample below which `share` of them lie (nearest rank).
    double percentile(double share) const
    {
        QList<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.isEmpty())
            return 0;
        const auto index = static_cast<qsizetype>(share * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted.at(std::min(index, sorted.size() - 1));
    }
    double worst() const { return samples.isEmpty() ? 0 : *std::max_element(samples.begin(), samples.end()); }
};

} // namespace orvella::bench
