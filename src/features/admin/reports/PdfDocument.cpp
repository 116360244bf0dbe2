/*
 * Builds a PDF in memory: a writer streams into a buffer over a byte array while the caller's
 * function paints the pages, and the finished bytes are returned.
 */
#include "PdfDocument.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace orvella::features::admin::reports::pdf {

QFont font(const QString &family, int pixelSize, bool bold)
{
    QFont font;
    if (!family.isEmpty())
        font.setFamilies({QStringLiteral("Noto Sans"), family});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QByteArray build(const QString &title, const std::function<void(QPagedPaintDevice &device)> &paint)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the writer before the bytes are returned, while the buffer it
        // writes to is still alive.
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setResolution(72);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Orvella"));
        paint(writer);
    }
    return bytes;
}

} // namespace orvella::features::admin::reports::pdf
