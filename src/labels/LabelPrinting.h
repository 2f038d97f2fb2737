#pragma once
// Printing a label bitmap: drawn at the top-left of the printer page, one bitmap pixel to one printer dot,
// with every pixel of the bottom-left pixel's colour left unprinted (the label's transparent colour).

#include "common/OpScope.h"
#include "common/Waits.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QPrintDialog>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;

namespace vc {

// The bitmap with the transparent colour made transparent (alpha 0), everything else opaque.
QImage withTransparentColour(const QImage &bitmap);

// The reason a print fails when no printer is chosen (and none is the system's default).
inline constexpr char kNoPrinterSetUp[] = "no printer is set up; choose one with PRINTER Settings";

// One print job of the bitmap on printer. False with a reason when there is no printer, the job could not be
// started or the printer reported an error.
bool printLabelBitmap(QPrinter &printer, const QImage &bitmap, QString *error);

struct PrintOutcome
{
    bool printed = false;
    QString error; // why not, when not printed
};

// The reason a print reports when its caller was stopped before the job ended.
inline constexpr char kPrintStopped[] = "stopped";

// Where labels go: the chosen printer in the program, a recorder in tests.
class LabelOutput
{
public:
    virtual ~LabelOutput() = default;
    // Prints bitmap. The caller's coroutine waits for the job while the window thread goes on (sequences,
    // timers, buttons); stopped, it returns at once with kPrintStopped and the job ends on its own.
    virtual QCoro::Task<PrintOutcome> print(QImage bitmap, StopToken stop) = 0;
    // "PRINTER Settings": lets the operator choose and set up the printer.
    virtual void setUp(QWidget *parent) = 0;
};

// The system's printers through QPrinter; the default printer until the operator chooses another.
//
// Painting a label into a print job (and the spooler taking it) can take seconds on a slow or remote
// printer; the job runs on a worker thread so the station and production sequences never wait on the window
// thread for it. One job at a time: a second print waits for the first, and the printer's settings dialog
// opens only while no job is using the printer.
class PrinterOutput final : public LabelOutput
{
public:
    // What one job does with the printer; printLabelBitmap, or a stand-in in tests. Runs on a worker thread.
    using Job = std::function<bool(QPrinter &printer, const QImage &bitmap, QString *error)>;

    explicit PrinterOutput(Job job = printLabelBitmap);
    // Waits for a job still printing: it uses the printer this object owns.
    ~PrinterOutput() override;
    QCoro::Task<PrintOutcome> print(QImage bitmap, StopToken stop) override;
    void setUp(QWidget *parent) override;
    QPrinter &printer();
    bool busy() const { return m_job.isRunning(); }

private:
    void openSettings(QWidget *parent);
    bool printerFree() const;

    std::unique_ptr<QPrinter> m_printer;
    Job m_work;
    QFuture<PrintOutcome> m_job;
    QFutureWatcher<PrintOutcome> m_watcher;
    Notifier m_jobEnded;
    bool m_settingsWaiting = false;
    QPointer<QPrintDialog> m_dialog;
};

} // namespace vc
