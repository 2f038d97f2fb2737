#pragma once
// The label window "PrintLabel": seven label pages in their fixed order (SO, DV, MI, NV, PE, the special
// label "Osnel", KVB), "Enable printing", "PRINTER Settings", and the automatic make-and-print the
// production sequences run through LabelWindowSeam. Created once, hidden until a caller shows it; stays on
// top, centred on the main window, fixed in size.
//
// Offsets are read for every page at creation (missing keys give 0) and reach "Toestellen.ini" only through
// "SAVE", which writes the active page's section alone. Template pictures come from "ProductieLabels" under
// the start folder: only when "PLDV.jpg" is there, and then each of DV, SO, PE, NV, MI that can be read;
// a page whose file is missing or unreadable keeps its built-in template, said once in the message window.

#include "common/Clock.h"
#include "common/MessageWindow.h"
#include "common/Waits.h"
#include "common/WindowSeams.h"
#include "labels/AutoPrintSequence.h"
#include "labels/LabelLayout.h"
#include "labels/LabelPrinting.h"

#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace vc {

class LabelPage;
class SerialNumberSource;

class TPrintLabel : public QWidget, public LabelWindowSeam
{
    Q_OBJECT
public:
    struct Setup
    {
        QString startFolder;                 // ends with "/"
        MessageWindow *messages = nullptr;   // where printing failures and template problems are told
        std::unique_ptr<LabelOutput> output; // default: the system's printers
        SerialNumberSource *serials = nullptr;    // default: SerialNumberSource::shared()
        QWidget *centreOn = nullptr;         // the main window
    };
    explicit TPrintLabel(Setup setup, QWidget *parent = nullptr);
    ~TPrintLabel() override;

    // LabelWindowSeam
    void setField(Page page, Field field, const QString &text) override;
    QString field(Page page, Field field) const override;
    void setMainsStickerVisible(Page page, bool visible) override;
    void clearPage(Page page) override;
    void setSpecialLabelMode(bool on) override;
    bool specialLabelMode() const override { return m_sequence.specialLabelMode(); }
    void setSpecialLabelTexts(const SpecialLabelTexts &texts) override;
    SpecialLabelTexts specialLabelTexts() const override;
    void setSpecialSerialNumber(const QString &serial) override;
    QCoro::Task<AutoPrintEnd> runAutoPrint(AutoPrint request, StopToken stop) override;
    void openSpecialLabelPage() override;

    LabelPage *page(Page page) const { return m_pages[std::size_t(page)]; }
    Page activePage() const;
    void selectPage(Page page);
    int autoPrintStep() const { return m_sequence.step(); }
    // Starts the automatic sequence as a caller does after showing the window.
    void startAutoPrint(int familyIndex);
    QCheckBox *enablePrintingBox() const { return m_enablePrinting; }
    QSpinBox *copiesBox() const { return m_copies; }
    QLineEdit *specialEdit(int n) const { return m_edits[n - 1]; } // E1..E5
    // Says which pages still have offsets saved for the old screen copy, and what to do; hidden when none.
    QLabel *offsetNotice() const { return m_offsetNotice; }

    // "Make Label" of a page (the special label's fills T1..T5 first).
    void makeLabel(Page page);
    // "Reprint": prints the page's printed-label bitmap; false when the printer failed (told in the
    // message window) or the window went before the job ended. The bitmap is taken at once; the job runs
    // while the window goes on.
    QCoro::Task<bool> printPage(Page page);
    // Print jobs started here that have not ended yet.
    int printsRunning() const { return m_printsRunning; }
    // "SAVE": the active page's offsets into its section of the device-type file.
    bool saveOffsets();
    // "print" on the special label's page: compose and print the given number of copies, 100 ms apart. Nothing
    // while a series is printing; a copy that fails to print ends the series.
    QCoro::Task<void> printSpecialCopies(int copies);
    bool specialCopiesRunning() const { return m_copiesRunning; }
    // "cancel" beside it: no copy after the one printing now.
    void cancelSpecialCopies();
    // "Printing OK".
    void finish();

    QString deviceTypeFilePath() const;
    QString templateFolder() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void readOffsets();
    void loadTemplates();
    void fillSpecialTexts();
    void showOffsetNotice();
    void tell(const QString &line, bool failure);
    void showCopiesRunning(bool running);

    Setup m_setup;
    QTabWidget *m_tabs = nullptr;
    std::array<LabelPage *, kPageCount> m_pages{};
    QCheckBox *m_enablePrinting = nullptr;
    QLabel *m_offsetNotice = nullptr;
    QPushButton *m_printerSettings = nullptr;
    std::array<QLineEdit *, 5> m_edits{};
    QSpinBox *m_copies = nullptr;
    QPushButton *m_printCopies = nullptr;
    QPushButton *m_cancelCopies = nullptr;
    bool m_copiesRunning = false;
    int m_printsRunning = 0;
    AutoPrintSequence m_sequence;
    Timer m_timer;
    Notifier m_hidden;
    OpScope m_copiesScope; // the special label's copies; "cancel" stops it alone
    OpScope m_scope;       // last: ends the automatic print before the pages go
};

} // namespace vc
