// Printing for real: a label bitmap through QPrinter into a PDF at a fixed printer resolution, and through a
// CUPS print queue that writes PDF. The page is rasterised at the printer's resolution (poppler) and its
// pixels at the label's place compared with the bitmap: one pixel per dot at the top-left, the transparent
// colour (the bottom-left pixel's) left blank.


#include "labels/LabelLayout.h"
#include "labels/LabelPage.h"
#include "labels/LabelPrinting.h"
#include "support/LabelTestKit.h"

#include <QDateTime>
#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>

using namespace vc;
using namespace vc::test;

namespace {

constexpr int kDpi = 300;

// Red ground (the transparent colour, as the bottom-left pixel), black and blue marks, a red hole in a mark
// that must stay blank too, and single-pixel details that only a 1:1 print keeps.
QImage testBitmap()
{
    QImage img(353, 473, QImage::Format_RGB32);
    img.fill(qRgb(255, 0, 0));
    QPainter p(&img);
    p.fillRect(10, 10, 200, 60, Qt::black);
    p.fillRect(60, 25, 40, 20, QColor(255, 0, 0));
    p.fillRect(20, 100, 300, 40, QColor(0, 0, 255));
    for (int x = 0; x < 300; x += 2)
        p.fillRect(20 + x, 200, 1, 50, Qt::black);
    p.fillRect(340, 460, 13, 13, Qt::black); // up to the right and bottom edges
    return img;
}

// Collects a print's outcome when it comes.
QCoro::Task<void> printInto(LabelOutput &output, QImage bitmap, StopToken stop, std::optional<PrintOutcome> *into)
{
    *into = co_await output.print(std::move(bitmap), stop);
}

// A printer that takes as long as the test says: each job waits for a release, then reports the width of its
// bitmap (2 pixels wide: a jam).
struct SlowPrinter
{
    QSemaphore release;
    std::atomic<QThread *> thread{nullptr};
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
    PrinterOutput::Job job()
    {
        return [this](QPrinter &, const QImage &bitmap, QString *error) {
            thread = QThread::currentThread();
            ++started;
            release.acquire();
            ++ended;
            if (bitmap.width() == 2) {
                *error = QStringLiteral("paper jam");
                return false;
            }
            return true;
        };
    }
};

QImage blank(int width)
{
    QImage img(width, 1, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

void setUpPage(QPrinter &printer)
{
    printer.setResolution(kDpi);
    printer.setFullPage(true);
    // 2 x 2.5 inches: whole points and whole dots, so no print path has to round the page and move the label.
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(144, 180), QPageSize::Point), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
}

// The first page of a PDF as a picture at the printer's resolution.
QImage rasterise(const QString &pdf, QString *why)
{
    // pdftocairo rather than pdftoppm: it places the edges of a masked image on whole dots as printed,
    // where pdftoppm blends the first and last row and column.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftocairo"));
    if (tool.isEmpty()) {
        *why = QStringLiteral("pdftocairo (poppler-utils) is not installed");
        return {};
    }
    const QString prefix = pdf + QStringLiteral("-page");
    QProcess p;
    p.start(tool, {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                   QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *why = QStringLiteral("pdftocairo failed: %1").arg(QString::fromLocal8Bit(p.readAllStandardError()));
        return {};
    }
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Counts the label's pixels that the page does not show as they should be: the bitmap's own colour, or
// white where the bitmap has its transparent colour. tolerance allows for a print path that re-encodes.
int wrongPixels(const QImage &page, const QImage &bitmap, int tolerance, QString *first)
{
    const QRgb key = bitmap.pixel(0, bitmap.height() - 1);
    int wrong = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb want = bitmap.pixel(x, y) == key ? qRgb(255, 255, 255) : bitmap.pixel(x, y);
            const QRgb got = page.pixel(x, y);
            if (qAbs(qRed(got) - qRed(want)) > tolerance || qAbs(qGreen(got) - qGreen(want)) > tolerance
                || qAbs(qBlue(got) - qBlue(want)) > tolerance) {
                if (!wrong++)
                    *first = QStringLiteral("at %1,%2: %3 instead of %4")
                                 .arg(x).arg(y).arg(QColor(got).name(), QColor(want).name());
            }
        }
    }
    return wrong;
}

QImage composedDvLabel()
{
    LabelPage page(labelProfile(LabelWindowSeam::Page::Duvan), LabelPage::Kind::Window);
    page.setFieldText(LabelField::Type, QStringLiteral("DVN-2000"));
    page.setFieldText(LabelField::ProductReference, QStringLiteral("MXC.DV22"));
    page.setFieldText(LabelField::SerialNumber, QStringLiteral("2014101316231232"));
    page.setFieldText(LabelField::Power, QStringLiteral("45W"));
    return page.compose();
}

} // namespace

class TestLabelPrinting : public QObject
{
    Q_OBJECT

private slots:
    void transparentColour();
    void toPdf_data();
    void toPdf();
    void failureIsReported();
    void noPrinterIsNamed();
    void throughCupsQueue();
    void jobsRunOffTheWindowThreadOneAtATime();
    void stoppedCallerLeavesTheJobToEnd();
};

void TestLabelPrinting::transparentColour()
{
    const QImage bitmap = testBitmap();
    const QImage out = withTransparentColour(bitmap);
    QCOMPARE(qAlpha(out.pixel(0, 472)), 0);
    QCOMPARE(qAlpha(out.pixel(70, 30)), 0);  // the red hole
    QCOMPARE(qAlpha(out.pixel(15, 15)), 255); // black stays
    QCOMPARE(out.pixel(15, 15), qRgb(0, 0, 0));
    QCOMPARE(out.pixel(30, 110), qRgb(0, 0, 255));
}

void TestLabelPrinting::toPdf_data()
{
    QTest::addColumn<QImage>("bitmap");
    QTest::newRow("marks on the transparent colour") << testBitmap();
    QTest::newRow("composed DV label") << composedDvLabel();
}

void TestLabelPrinting::toPdf()
{
    QFETCH(QImage, bitmap);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("label.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    setUpPage(printer);
    QString error;
    QVERIFY2(printLabelBitmap(printer, bitmap, &error), qPrintable(error));

    QString why;
    const QImage page = rasterise(pdf, &why);
    QVERIFY2(!page.isNull(), qPrintable(why));
    QCOMPARE(page.size(), QSize(2 * kDpi, 5 * kDpi / 2));
    QString first;
    const int wrong = wrongPixels(page, bitmap, 0, &first);
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels wrong, first %2").arg(wrong).arg(first)));
    // Nothing beyond the label.
    QCOMPARE(QColor(page.pixel(bitmap.width() + 5, 20)), QColor(Qt::white));
    QCOMPARE(QColor(page.pixel(20, bitmap.height() + 5)), QColor(Qt::white));
}

void TestLabelPrinting::failureIsReported()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringLiteral("/nonexistent-folder/label.pdf"));
    QString error;
    QVERIFY(!printLabelBitmap(printer, testBitmap(), &error));
    QVERIFY2(error.contains("label.pdf"), qPrintable(error));
    QVERIFY(!printLabelBitmap(printer, QImage(), &error));
}

// Without a printer (none chosen, no default) the reason names the problem and its remedy, not an empty name.
void TestLabelPrinting::noPrinterIsNamed()
{
    // A printer object without a file falls back to the system's default printer: where one exists (the
    // test run's CUPS queue) this would print a real job, which the queue test would then take for its own.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("This machine has a printer: a printer object always names one here");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString());
    QString error;
    QVERIFY(!printLabelBitmap(printer, testBitmap(), &error));
    QCOMPARE(error, QStringLiteral("no printer is set up; choose one with PRINTER Settings"));
}

void TestLabelPrinting::throughCupsQueue()
{
    const QString queue = qEnvironmentVariable("VELOCON_TEST_CUPS_QUEUE");
    const QString outDir = qEnvironmentVariable("VELOCON_TEST_CUPS_OUT");
    if (queue.isEmpty() || outDir.isEmpty() || QPrinterInfo::printerInfo(queue).isNull())
        QSKIP("No CUPS print service with a PDF queue is running (scripts/test.sh starts one: "
              "scripts/cups-test-server.sh)");
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);

    QPrinter printer(QPrinterInfo::printerInfo(queue), QPrinter::HighResolution);
    setUpPage(printer);
    printer.setDocName(QStringLiteral("velocon-label-%1").arg(QDateTime::currentMSecsSinceEpoch()));
    const QImage bitmap = testBitmap();
    QString error;
    QVERIFY2(printLabelBitmap(printer, bitmap, &error), qPrintable(error));

    // The print service works on its own time; wait for the file it writes.
    QString pdf;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QString &f : QDir(outDir).entryList({QStringLiteral("*.pdf")}, QDir::Files))
                if (const QFileInfo info(QDir(outDir).filePath(f)); info.lastModified() >= started && info.size() > 0) {
                    pdf = QDir(outDir).filePath(f);
                    return true;
                }
            return false;
        }(),
        60000);
    QString why;
    QImage page;
    QTRY_VERIFY_WITH_TIMEOUT(!(page = rasterise(pdf, &why)).isNull(), 20000); // until it is written whole
    QString first;
    // The queue's filters redraw the page, so colours may move a little; placement and blanks may not.
    const int wrong = wrongPixels(page, bitmap, 40, &first);
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels wrong, first %2").arg(wrong).arg(first)));
}

// A slow printer never holds up the window thread (and with it the sequences waiting there); a second label
// waits for the first instead of painting into the same printer at once.
void TestLabelPrinting::jobsRunOffTheWindowThreadOneAtATime()
{
    SlowPrinter slow;
    PrinterOutput output(slow.job());
    std::optional<PrintOutcome> first, second;
    printInto(output, blank(1), {}, &first);
    printInto(output, blank(2), {}, &second);
    QTRY_COMPARE(slow.started.load(), 1);
    QVERIFY(slow.thread.load() != QThread::currentThread());
    int beats = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
    beat.start(1);
    QTRY_VERIFY(beats >= 5); // the window thread goes on while the job prints
    QVERIFY(!first && !second);
    QVERIFY(output.busy());
    QCOMPARE(slow.started.load(), 1);

    slow.release.release();
    QTRY_VERIFY(first.has_value());
    QVERIFY(first->printed);
    QTRY_COMPARE(slow.started.load(), 2);
    QVERIFY(!second);
    slow.release.release();
    QTRY_VERIFY(second.has_value());
    QVERIFY(!second->printed);
    QCOMPARE(second->error, QStringLiteral("paper jam"));
    QVERIFY(!output.busy());
}

// STOP (or the window going) ends the caller's wait at once; the job, already with the spooler, ends on its
// own, and the output going away waits for it rather than pulling the printer from under it.
void TestLabelPrinting::stoppedCallerLeavesTheJobToEnd()
{
    SlowPrinter slow;
    std::optional<PrintOutcome> outcome;
    {
        PrinterOutput output(slow.job());
        OpScope scope;
        printInto(output, blank(1), scope.token(), &outcome);
        QTRY_COMPARE(slow.started.load(), 1);
        scope.stop();
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(!outcome->printed);
        QCOMPARE(outcome->error, QString::fromLatin1(kPrintStopped));
        QCOMPARE(slow.ended.load(), 0);
        slow.release.release();
    }
    QCOMPARE(slow.ended.load(), 1);
}

QTEST_MAIN(TestLabelPrinting)
#include "tst_labelprinting.moc"
