#include "labels/LabelPrinting.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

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

PrinterOutput::PrinterOutput() = default;

PrinterOutput::~PrinterOutput() = default;

QPrinter &PrinterOutput::printer()
{
    // Made when first needed: asking the print system for its printers is not for every start-up.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

bool PrinterOutput::print(const QImage &bitmap, QString *error)
{
    return printLabelBitmap(printer(), bitmap, error);
}

void PrinterOutput::setUp(QWidget *parent)
{
    // Not exec(): the dialog must not run a nested event loop while a sequence may be waiting on the window.
    auto *dialog = new QPrintDialog(&printer(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("PRINTER Settings"));
    dialog->open();
}

} // namespace vc
