#pragma once
// The window of the two board stations: TOMXC002ProdForm (controller board, mode 14) and TKVBProdForm
// (booster board, mode 13) are one class driven by BoardStationProfile; the profile's windowClass is the
// window's name wherever the program looks a window up. The step pages (the unit's own self-test steps, the
// DIP switch on the controller, EEPROM write, read back and compare, record, label), the side panel with
// Start, STOP, RS232, ReadIniSettings, the firmware version, the link and the test time.
//
// A view of BoardStationRun: the run decides the steps, colours, memos and results; this window draws its
// display after every change, hands the clicks on and is the run's label page. What it decides itself is
// small: the label page's settings (offsets, template picture), making and printing the label, SAVE of the
// offsets into the profile's label section, and that closing it ends the program.

#include "common/OpScope.h"
#include "common/WindowSeams.h"
#include "labels/LabelLayout.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vc {

class BoardStationLabel;
class BoardStationRun;
struct BoardStationDisplay;
struct BoardStationProfile;
class LabelOutput;
class LabelPage;
class LinkHealth;
class MessageWindow;

// Photographs of a site's own jig replace the drawn step pictures: "<section>_Test<n>.jpg" (or .png; the
// control panel's second picture "<section>_Test7b.jpg") in this folder under the start folder, where section
// is the profile's device-type section ("OMXC002", "KVB").
inline constexpr char kStepPictureFolder[] = "StationPictures";

class BoardStationForm final : public QWidget, public StationWindowSeam
{
    Q_OBJECT
public:
    struct Setup
    {
        QString startFolder;                 // ends with "/"
        std::unique_ptr<LabelOutput> output; // default: the system's printers
        MessageWindow *messages = nullptr;   // where a failed SAVE or print is told
        LinkHealth *health = nullptr;        // the connection indicator follows it
    };
    struct Hooks
    {
        std::function<void()> showSerialWindow; // "RS232"
        std::function<void()> endProgram;       // closing the window
    };
    Hooks hooks;

    // Takes the run over (made for the same profile) and becomes its label page.
    BoardStationForm(std::unique_ptr<BoardStationRun> run, Setup setup, QWidget *parent = nullptr);
    ~BoardStationForm() override;

    const BoardStationProfile &profile() const { return m_profile; }
    BoardStationRun &run() { return *m_run; }
    QString deviceTypeFilePath() const;

    // StationWindowSeam: maximised on page 0, the step display running.
    void openStation() override;

    // Handlers, by the names of the controls they belong to.
    void ReadIniSettingsClick();
    void btnStartClick();
    void BitBtn19Click(); // "STOP"
    void BitBtn28Click(); // "RS232"
    void brnMakeLabelClick();
    // The label "Make Label" composed last (white before the first).
    QImage printedLabel() const;
    // Prints the page's last composed label; false when the printer failed (told in the message window) or
    // the window went first.
    QCoro::Task<bool> btnPrintLabelClick();
    // "SAVE": the four offsets into the profile's label section of the device-type file, nothing else.
    bool BitBtn21Click();
    void BitBtn2Click();  // "PRINTER Settings"
    // Where the label page prints ("PRINTER Settings" chooses its printer).
    LabelOutput &labelOutput() const;

    // Draws a display of the run (refresh() draws the run's own after each change).
    void showDisplay(const BoardStationDisplay &d);
    void refresh();

    // How many result rows wait for the database (the results store's count as it changes).
    void showResultsWaiting(int count);

    // The label page's fields, as the run's record writer fills them.
    void setLabelField(LabelField field, const QString &text);
    QString labelField(LabelField field) const;
    // The colour of a page's instruction panel and of the side panel, as shown (invalid: the design colour).
    QColor pageColour(int index) const;
    QColor sideColour() const;

    QTabWidget *PCTestNr = nullptr;
    std::array<QLabel *, 12> panels{}; // the instruction panel of each page; nullptr beyond the profile's pages
    QWidget *sidePanel = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *BitBtn19 = nullptr;
    QPushButton *BitBtn28 = nullptr;
    QPushButton *ReadIniSettings = nullptr;
    QLabel *testTimeCaption = nullptr;
    QLabel *dspTestTime = nullptr;
    QLabel *dspVersionInfo = nullptr;
    QLabel *dspConnectionStatus = nullptr;
    QLabel *dspResultsWaiting = nullptr; // hidden while none wait
    // DIP-switch page (controller only).
    QPushButton *btnSetDIPToNr0 = nullptr;
    QLabel *dipOk = nullptr;
    // Write page.
    QLabel *dspWriting = nullptr;
    QPlainTextEdit *LogData = nullptr;
    QPushButton *btnStartWrite = nullptr;
    std::array<QLabel *, 8> stampPanel{};
    // Compare page.
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btnStartReadCompare = nullptr;
    // Record page.
    QLabel *dspProductCode = nullptr;
    QLabel *dspProductSnr = nullptr;
    QPlainTextEdit *recordMemo = nullptr;
    QPushButton *btnLogPRODData = nullptr;
    // Label page.
    LabelPage *labelPage = nullptr;
    QLabel *offsetNotice = nullptr; // offsets saved for the old screen copy: what to do; hidden otherwise

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The label page and the settings live in a file of their own: the device-type file's model and the
    // station's plan types do not meet in one translation unit.
    void buildLabelPage(QWidget *page);
    void readLabelSettings();
    void showOffsetNotice();
    QCoro::Task<bool> printComposedLabel(QString *why, StopToken stop);
    void build();
    QWidget *instructionPage(int index, const QString &text);
    // The picture of self-test page index (the control panel's page has a second).
    QLabel *stepPicture(int index, bool second);

    QPlainTextEdit *memoOf(int memo) const;
    void showLink(bool up);
    void tell(const QString &line);

    class LabelView;

    const BoardStationProfile &m_profile;
    const LabelProfile &m_labelProfile;
    Setup m_setup;
    QColor m_designColour; // of the panels before the run paints them
    QColor m_memoColour;
    QColor m_sideColour;   // invalid: the design colour
    int m_shownPage = -2;  // the run's page last shown
    // Before the run: the run goes first and finds its label page still there.
    std::unique_ptr<BoardStationLabel> m_label;
    std::unique_ptr<BoardStationRun> m_run;
    OpScope m_printScope; // last: "Print Label" outside a run ends its wait before the window goes
};

} // namespace vc
