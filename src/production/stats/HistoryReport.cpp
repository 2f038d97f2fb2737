/*
 * Turns test results into the texts of a product's history and draws those texts as a one-page PDF
 * report. The small formatters for time, duration and outcome serve both the list's cells and the
 * report, so the two agree. Titles and summary lines take the first and last entries of a list as
 * the oldest and newest try, so callers pass tries oldest first. The report fills one landscape
 * page from the top down, and a single running height decides where each line goes and when the
 * page is full.
 */
#include "production/stats/HistoryReport.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace vc::stats {

namespace {

QString when(const ResultRow &r) { return r.endedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
// The test time is kept in tenths of a second: 754 gives "75.4".
QString seconds(const ResultRow &r) { return QString::number(r.testTimeDs / 10.0, 'f', 1); }
QString result(const ResultRow &r) { return r.passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"); }

} // namespace

QStringList historyHeader()
{
    return {QStringLiteral("When"),          QStringLiteral("Line"),      QStringLiteral("PC"),
            QStringLiteral("Result"),        QStringLiteral("Failed step"), QStringLiteral("Cause"),
            QStringLiteral("Message"),       QStringLiteral("Test time (s)"), QStringLiteral("Firmware"),
            QStringLiteral("Serial number"), QStringLiteral("Record file")};
}

// The order of these eleven cells has to match historyHeader(); a column added or moved in one
// must change in the other.
QStringList historyCells(const ResultRow &r)
{
    return {when(r),     QString::number(r.lineNr), r.pcName,      result(r),     r.failStep, r.failCause,
            r.failMessage, seconds(r),              r.fwVersion,   r.serialNumber, r.recordFile};
}

QString mismatchText(const ResultRow::Mismatch &m)
{
    // The address is padded to three digits, so 7 becomes "007"; a longer number is left whole.
    return QStringLiteral("Address %1: expected %2, read %3")
        .arg(QString::number(m.address).rightJustified(3, u'0'))
        .arg(m.expected)
        .arg(m.actual);
}

QString productTitle(const ResultRow &r)
{
    QStringList parts;
    if (!r.orderNr.isEmpty())
        parts << QStringLiteral("Order %1").arg(r.orderNr);
    if (!r.toNr.isEmpty())
        parts << QStringLiteral("TO %1").arg(r.toNr);
    // Only a product with neither order nor TO number is named by its key, so the title never
    // comes out empty.
    if (parts.isEmpty())
        parts << QStringLiteral("Serial number %1").arg(r.effectiveProductKey());
    if (!r.configCode.isEmpty())
        parts << r.configCode;
    else if (!r.family.isEmpty())
        parts << r.family;
    return parts.join(QStringLiteral(", "));
}

QString productLine(const QList<ResultRow> &tries)
{
    if (tries.isEmpty())
        return {};
    return QStringLiteral("%1: %2 %3, last %4")
        .arg(productTitle(tries.first()))
        .arg(tries.size())
        .arg(tries.size() == 1 ? QStringLiteral("try") : QStringLiteral("tries"), result(tries.last()));
}

QString historyCaption(const ProductHistory &h, int limit)
{
    if (h.tries.isEmpty())
        return QStringLiteral("No product found for \"%1\"").arg(h.search);
    // The search text goes in with the last arg() call, so a "%1" typed by the user stays as typed
    // and is not taken for a placeholder.
    QString text = QStringLiteral("%1 %2 of %3 %4 for \"%5\"")
                       .arg(h.tries.size())
                       .arg(h.tries.size() == 1 ? QStringLiteral("try") : QStringLiteral("tries"))
                       .arg(h.products)
                       .arg(h.products == 1 ? QStringLiteral("product") : QStringLiteral("products"), h.search);
    if (h.truncated)
        text += QStringLiteral(" (the newest %1; a serial number, order or TO number finds fewer)").arg(limit);
    return text;
}

// error must point to a string, as it is written without a check; it is left alone on success.
bool writeHistoryPdf(const QString &path, const QList<ResultRow> &tries, const QString &madeAt, QString *error)
{
    // This has to come first: the title and heading below read the first and last try.
    if (tries.isEmpty()) {
        *error = QStringLiteral("No product to report");
        return false;
    }
    QPdfWriter pdf(path);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                  QPageLayout::Millimeter));
    pdf.setResolution(72); // a point per pixel: sizes below are in points
    pdf.setTitle(QStringLiteral("History of %1").arg(productTitle(tries.first())));
    pdf.setCreator(QStringLiteral("Velocon"));
    QPainter p;
    if (!p.begin(&pdf)) {
        *error = QStringLiteral("Cannot write %1").arg(path);
        return false;
    }
    const QRectF page(QPointF(0, 0), QSizeF(pdf.width(), pdf.height()));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPointSizeF(14);
    title.setBold(true);
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPointSizeF(8);
    QFont bold = body;
    bold.setBold(true);
    QFont small = body;
    small.setPointSizeF(7);

    double y = 0;
    // y is the top of the next free line. drawText() wants the baseline, hence the added ascent.
    // Text too wide for what is left after the indent x ends in an ellipsis and never wraps, so a
    // call always takes exactly one line.
    const auto line = [&](const QFont &font, const QString &text, double x = 0, const QColor &colour = Qt::black) {
        p.setFont(font);
        p.setPen(colour);
        const QFontMetricsF fm(font);
        p.drawText(QPointF(x, y + fm.ascent()), fm.elidedText(text, Qt::ElideRight, page.width() - x));
        y += fm.lineSpacing();
    };
    line(title, QStringLiteral("Product history: %1").arg(productTitle(tries.first())));
    line(body, QStringLiteral("%1 %2, first %3, last %4 (%5). Report of %6.")
                   .arg(tries.size())
                   .arg(tries.size() == 1 ? QStringLiteral("try") : QStringLiteral("tries"), when(tries.first()),
                        when(tries.last()), result(tries.last()), madeAt));
    y += 6;

    // Columns: when, line, PC, result, step, cause, test time, firmware, serial number; the message and the
    // addresses on the lines below a try.
    const QList<double> widths{0.14, 0.05, 0.12, 0.06, 0.17, 0.09, 0.08, 0.08, 0.21};
    const QStringList head{QStringLiteral("When"),  QStringLiteral("Line"),          QStringLiteral("PC"),
                           QStringLiteral("Result"), QStringLiteral("Failed step"), QStringLiteral("Cause"),
                           QStringLiteral("Test time (s)"), QStringLiteral("Firmware"), QStringLiteral("Serial number")};
    const auto row = [&](const QFont &font, const QStringList &cells, const QColor &colour) {
        p.setFont(font);
        const QFontMetricsF fm(font);
        double x = 0;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // Widths are shares of the page that add up to 1, and a row may have no more cells
            // than there are widths. The 4 points taken off the text keep neighbouring columns
            // apart.
            const double w = widths[i] * page.width();
            // Column 3 is the result, the only cell drawn in the row's colour.
            p.setPen(i == 3 ? colour : Qt::black);
            p.drawText(QPointF(x, y + fm.ascent()), fm.elidedText(cells[i], Qt::ElideRight, w - 4));
            x += w;
        }
        y += fm.lineSpacing();
    };
    row(bold, head, Qt::black);
    p.setPen(Qt::gray);
    p.drawLine(QPointF(0, y + 1), QPointF(page.width(), y + 1));
    y += 3;

    // Two body lines are kept free at the foot for the note about tries left out.
    const double bottom = page.height() - QFontMetricsF(body).lineSpacing() * 2;
    int shown = 0;
    for (const ResultRow &r : tries) {
        // What this try takes: its line, its message and each address that differed.
        const double needs = QFontMetricsF(body).lineSpacing()
                             + QFontMetricsF(small).lineSpacing()
                                   * ((r.failMessage.isEmpty() ? 0 : 1) + (r.mismatches.isEmpty() ? 0 : 1));
        // A failed try with a message and five differing addresses needs three lines: one body
        // line and two small ones, since the addresses share one. Stopping at the first try that
        // does not fit, even if a shorter one follows, keeps the order and makes the tries left
        // out exactly the last ones.
        if (y + needs > bottom)
            break;
        row(body, {when(r), QString::number(r.lineNr), r.pcName, result(r), r.failStep, r.failCause, seconds(r),
                   r.fwVersion, r.serialNumber},
            r.passed ? QColor(0x2e, 0x7d, 0x32) : QColor(0xc6, 0x28, 0x28));
        if (!r.failMessage.isEmpty())
            line(small, r.failMessage, 20);
        if (!r.mismatches.isEmpty()) {
            QStringList texts;
            for (const ResultRow::Mismatch &m : r.mismatches)
                texts << mismatchText(m);
            line(small, texts.join(QStringLiteral("; ")), 20);
        }
        ++shown;
    }
    if (shown < tries.size()) {
        // The note goes to the reserved foot wherever the rows stopped: with 40 tries and 33 drawn
        // it counts 7.
        y = bottom;
        line(bold, QStringLiteral("%1 later tries do not fit on this page: the dashboard lists them.")
                       .arg(tries.size() - shown));
    }
    // Ending the painter finishes the document, so the size of the file can only be judged after
    // it. A missing or empty file has size 0 and is reported as a failed write.
    p.end();
    if (QFileInfo(path).size() <= 0) {
        *error = QStringLiteral("Cannot write %1").arg(path);
        return false;
    }
    return true;
}

} // namespace vc::stats
