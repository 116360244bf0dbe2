#pragma once

// Checks that stored data shows as the text it is: a name such as <img src=x> must not become a
// picture, a link or bold type in a label, a chip or a tooltip.

#include <QLabel>
#include <QTextDocument>
#include <QWidget>
#include <gtest/gtest.h>

namespace orvella::test {

// A name that Qt would render as markup if it were let.
inline QString markupName(const QString &plain)
{
    return QStringLiteral("<a href=\"https://example.test\"><img src=\"x.png\">%1</a>").arg(plain);
}

// What a tooltip shows: Qt takes one that looks like markup as markup.
inline QString shownToolTip(const QString &toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

// Every label and tooltip under `root` that shows `text` shows it as text; answers how many do,
// so that a test can tell that it looked at the views it meant.
inline int placesShowingAsText(const QWidget *root, const QString &text)
{
    int places = 0;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->text().contains(text))
            continue;
        ++places;
        EXPECT_EQ(label->textFormat(), Qt::PlainText)
            << "label " << label->objectName().toStdString() << ": " << label->text().toStdString();
    }
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        const QString toolTip = widget->toolTip();
        if (toolTip.isEmpty())
            continue;
        if (shownToolTip(toolTip).contains(text))
            ++places;
        else
            EXPECT_FALSE(toolTip.contains(text)) << "tooltip of " << widget->objectName().toStdString()
                                                 << " shows markup: " << toolTip.toStdString();
    }
    return places;
}

} // namespace orvella::test
