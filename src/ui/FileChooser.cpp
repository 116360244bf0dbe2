/*
 * Lets the user choose files through the platform's dialog, or answers from a queue that tests
 * fill, and builds the name filter for pictures. The queue is a single static list used first in,
 * first out; the dialog opens only when it is empty.
 */
#include "FileChooser.h"

#include <QFileDialog>
#include <QImageReader>
#include <QStandardPaths>
#include <deque>

namespace orvella::ui {

namespace {

std::deque<QStringList> &preparedAnswers()
{
    static std::deque<QStringList> answers;
    return answers;
}

} // namespace

QStringList FileChooser::openFiles(QWidget *parent, const QString &title, const QString &filter)
{
    if (!preparedAnswers().empty()) {
        QStringList files = preparedAnswers().front();
        preparedAnswers().pop_front();
        return files;
    }
    // The dialog starts in the user's pictures folder, whatever the filter asks for.
    return QFileDialog::getOpenFileNames(
        parent, title, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), filter);
}

QString FileChooser::pictureFilter(const QString &label)
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    // Common camera formats are offered even where this installation cannot decode them: they
    // are uploaded all the same.
    for (const QString &extra : {QStringLiteral("*.heic"), QStringLiteral("*.heif")}) {
        // An image plugin may already have added the pattern, which should not be listed twice.
        if (!patterns.contains(extra))
            patterns.append(extra);
    }
    // With the label "Pictures" this gives for example "Pictures (*.png *.heic *.heif)". Passing
    // both arguments in one call keeps a "%2" inside the label from being replaced.
    return QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' ')));
}

void FileChooser::answerNextWith(const QStringList &files)
{
    preparedAnswers().push_back(files);
}

void FileChooser::clearPreparedAnswers()
{
    preparedAnswers().clear();
}

} // namespace orvella::ui
