// Pictures for the documentation of the label window, drawn without a display: the window with a composed
// DV label, and the page a printer gets for it (printed into a PDF at 300 dots per inch and turned into a
// picture with pdftocairo, as the printing tests do).
//
// Usage: labelshots OUTPUT_FOLDER
// writes label-window-dv.png and label-printed-dv.png (label-printed-dv.pdf stays beside it while it runs).

#include "common/Clock.h"
#include "labels/LabelPage.h"
#include "labels/LabelPrinting.h"
#include "labels/TPrintLabel.h"
#include "production/core/SerialNumberSource.h"
#include "Shots.h"

#include <QApplication>
#include <QDir>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    vc::shots::drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: labelshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(args[1]);
    QDir().mkpath(out.path());

    vc::ManualClock clock;
    vc::ScopedClock scoped(&clock);
    vc::SerialNumberSource serials(QDateTime(QDate(2026, 12, 15), QTime(9, 41, 7, 325)));
    QTemporaryDir start; // no template files and no offsets: the built-in labels
    vc::TPrintLabel::Setup setup;
    setup.startFolder = start.path() + QLatin1Char('/');
    setup.serials = &serials;
    vc::TPrintLabel window(std::move(setup));

    using Page = vc::LabelWindowSeam::Page;
    using Field = vc::LabelWindowSeam::Field;
    window.setField(Page::Duvan, Field::Type, QStringLiteral("DVN 2000"));
    window.setField(Page::Duvan, Field::ProductReference, QStringLiteral("MXC.DV22"));
    window.setField(Page::Duvan, Field::SerialNumber, serials.issue().text);
    window.setField(Page::Duvan, Field::Power, QStringLiteral("45W"));
    window.setField(Page::Duvan, Field::BmsBox, QStringLiteral("Not connected"));
    window.selectPage(Page::Duvan);
    window.show();
    window.makeLabel(Page::Duvan);

    if (!vc::shots::save(window, out.filePath(QStringLiteral("label-window-dv.png"))))
        return 1;

    const QString pdf = out.filePath(QStringLiteral("label-printed-dv.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(300);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(144, 180), QPageSize::Point), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    QString error;
    if (!vc::printLabelBitmap(printer, window.page(Page::Duvan)->printedLabel(), &error)) {
        std::fprintf(stderr, "printing failed: %s\n", qPrintable(error));
        return 1;
    }
    const QString prefix = out.filePath(QStringLiteral("label-printed-dv"));
    const int rc = QProcess::execute(QStringLiteral("pdftocairo"),
                                     {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                      QStringLiteral("-singlefile"), pdf, prefix});
    QFile::remove(pdf);
    if (rc != 0) {
        std::fprintf(stderr, "pdftocairo failed\n");
        return 1;
    }
    std::printf("%s.png\n", qPrintable(prefix));
    return 0;
}
