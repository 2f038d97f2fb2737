#pragma once
// Printing a label bitmap: drawn at the top-left of the printer page, one bitmap pixel to one printer dot,
// with every pixel of the bottom-left pixel's colour left unprinted (the label's transparent colour).

#include <QImage>
#include <QString>

#include <memory>

class QPrinter;
class QWidget;

namespace vc {

// The bitmap with the transparent colour made transparent (alpha 0), everything else opaque.
QImage withTransparentColour(const QImage &bitmap);

// The reason a print fails when no printer is chosen (and none is the system's default).
inline constexpr char kNoPrinterSetUp[] = "no printer is set up; choose one with PRINTER Settings";

// One print job of the bitmap on printer. False with a reason when there is no printer, the job could not be
// started or the printer reported an error.
bool printLabelBitmap(QPrinter &printer, const QImage &bitmap, QString *error);

// Where labels go: the chosen printer in the program, a recorder in tests.
class LabelOutput
{
public:
    virtual ~LabelOutput() = default;
    virtual bool print(const QImage &bitmap, QString *error) = 0;
    // "PRINTER Settings": lets the operator choose and set up the printer.
    virtual void setUp(QWidget *parent) = 0;
};

// The system's printers through QPrinter; the default printer until the operator chooses another.
class PrinterOutput final : public LabelOutput
{
public:
    PrinterOutput();
    ~PrinterOutput() override;
    bool print(const QImage &bitmap, QString *error) override;
    void setUp(QWidget *parent) override;
    QPrinter &printer();

private:
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace vc
