#include "labels/LabelPrinting.h"

#include "common/DiagnosticLog.h"

#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QtConcurrent/QtConcurrentRun>

namespace vc {

QImage withTransparentColour(const QImage &bitmap)
{
    QImage out = bitmap.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    const QRgb key = out.pixel(0, out.height() - 1) | 0xff000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = (line[x] | 0xff000000u) == key ? 0u : (line[x] | 0xff000000u);
    }
    return out;
}

bool printLabelBitmap(QPrinter &printer, const QImage &bitmap, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (bitmap.isNull())
        return fail(QStringLiteral("there is no label to print"));
    // A printer object that names no printer and no file is what a system without (chosen) printers gives:
    // the job would fail to start on "", which tells the operator nothing they can act on.
    const bool native = printer.outputFormat() == QPrinter::NativeFormat;
    if (native ? printer.printerName().isEmpty() : printer.outputFileName().isEmpty())
        return fail(QString::fromLatin1(kNoPrinterSetUp));
    const QImage image = withTransparentColour(bitmap);
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString name = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        return fail(QStringLiteral("the print job could not be started on \"%1\"").arg(name));
    }
    // The painter works in printer dots, so an unscaled image puts one pixel on one dot. Lossless: a print
    // path through PDF would otherwise store the label as JPEG and blur text and edges.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.drawImage(QPoint(0, 0), image);
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return fail(QStringLiteral("the printer \"%1\" reported an error").arg(printer.printerName()));
    return true;
}

namespace {

// How long one wait for a job lasts before it looks again; a job has no time limit as such (the spooler
// decides), the operator's STOP ends the wait.
constexpr qint64 kJobRecheckMs = 60 * 1000;

} // namespace

PrinterOutput::PrinterOutput(Job job) : m_work(std::move(job))
{
    QObject::connect(&m_watcher, &QFutureWatcherBase::finished, &m_jobEnded, &Notifier::notify);
}

PrinterOutput::~PrinterOutput()
{
    // The worker paints into m_printer: it must be done before the printer goes. At most one label's job.
    m_job.waitForFinished();
}

QPrinter &PrinterOutput::printer()
{
    // Made when first needed: asking the print system for its printers is not for every start-up.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

QCoro::Task<PrintOutcome> PrinterOutput::print(QImage bitmap, StopToken stop)
{
    // A job still printing has the printer, and so has the operator while the settings dialog is open (or
    // waits to open): this job goes after them.
    for (;;) {
        const PrinterOutput *self = this;
        const bool free = co_await waitFor([self] { return self->printerFree(); }, kJobRecheckMs, &m_jobEnded, stop);
        if (stop.stopRequested())
            co_return PrintOutcome{false, QString::fromLatin1(kPrintStopped)};
        if (free)
            break;
    }
    QPrinter *target = &printer();
    m_job = QtConcurrent::run([work = m_work, target, bitmap = std::move(bitmap)] {
        PrintOutcome outcome;
        outcome.printed = work(*target, bitmap, &outcome.error);
        return outcome;
    });
    m_watcher.setFuture(m_job);
    for (;;) {
        const QFuture<PrintOutcome> *job = &m_job;
        const bool ended = co_await waitFor([job] { return job->isFinished(); }, kJobRecheckMs, &m_jobEnded, stop);
        if (stop.stopRequested())
            co_return PrintOutcome{false, QString::fromLatin1(kPrintStopped)};
        if (ended) {
            const PrintOutcome outcome = m_job.result();
            if (!outcome.printed)
                diagnose(u"printer", QStringLiteral("%1: %2").arg(
                                         target->outputFileName().isEmpty() ? target->printerName()
                                                                            : target->outputFileName(),
                                         outcome.error));
            co_return outcome;
        }
    }
}

void PrinterOutput::setUp(QWidget *parent)
{
    if (!m_job.isRunning()) {
        openSettings(parent);
        return;
    }
    // The dialog changes the printer the running job paints into: it opens when that job is done.
    if (m_settingsWaiting)
        return;
    m_settingsWaiting = true;
    QPointer<QWidget> guard(parent);
    QObject::connect(
        &m_watcher, &QFutureWatcherBase::finished, &m_jobEnded,
        [this, guard] {
            m_settingsWaiting = false;
            openSettings(guard);
        },
        Qt::SingleShotConnection);
}

bool PrinterOutput::printerFree() const
{
    return !m_job.isRunning() && !m_settingsWaiting && !m_dialog;
}

void PrinterOutput::openSettings(QWidget *parent)
{
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    // Not exec(): the dialog must not run a nested event loop while a sequence may be waiting on the window.
    auto *dialog = new QPrintDialog(&printer(), parent);
    m_dialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QObject::destroyed, &m_jobEnded, &Notifier::notify);
    dialog->setWindowTitle(QStringLiteral("PRINTER Settings"));
    dialog->open();
}

} // namespace vc
