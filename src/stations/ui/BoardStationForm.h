#pragma once
// The window of the two board stations: TOMXC002ProdForm (controller board, mode 14) and TKVBProdForm
// (booster board, mode 13) are one class driven by BoardStationProfile; the profile's windowClass is the
// window's name wherever the program looks a window up. The step pages (the unit's own self-test steps, the
// DIP switch on the controller, EEPROM write, read back and compare, record, label), the side panel with
// Start, STOP, RS232, ReadIniSettings, the firmware version, the link and the test time.
//
// A view: the run itself is the station engine's; this window shows what it is told and hands the clicks on.
// What it decides itself is small: its settings (line number, expected version, label offsets and template),
// the label page (make, print, offsets, SAVE into the profile's label section), and that closing it ends the
// program.

#include "common/WindowSeams.h"
#include "labels/LabelLayout.h"

#include <QColor>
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

struct BoardStationProfile;
class LabelOutput;
class LabelPage;
class LinkHealth;
class MessageWindow;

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
        // The settings were read again ("ReadIniSettings", and at creation): the run takes them from here.
        std::function<void()> settingsRead;
        // The buttons the run answers.
        std::function<void()> start;        // "Start"
        std::function<void()> stop;         // "STOP"
        std::function<void()> dipCheck;     // "Test if Button is set to 0"
        std::function<void()> writeEeprom;  // "Start" on the write page
        std::function<void()> compare;      // "Start" on the compare page
        std::function<void()> writeRecord;  // "Write data to PC"
    };
    Hooks hooks;

    BoardStationForm(const BoardStationProfile &profile, Setup setup, QWidget *parent = nullptr);
    ~BoardStationForm() override;

    const BoardStationProfile &profile() const { return m_profile; }
    QString deviceTypeFilePath() const;

    // StationWindowSeam: maximised on page 0.
    void openStation() override;

    // The settings ReadIniSettings read.
    int lineNumber() const { return m_lineNumber; }
    double expectedVersion() const { return m_expectedVersion; }

    // Handlers, by the names of the controls they belong to.
    void ReadIniSettingsClick();
    void btnStartClick();
    void BitBtn19Click(); // "STOP"
    void BitBtn28Click(); // "RS232"
    void brnMakeLabelClick();
    // The label "Make Label" composed last (white before the first).
    QImage printedLabel() const;
    // Prints the page's last composed label; false when the printer failed (told in the message window).
    bool btnPrintLabelClick();
    // "SAVE": the four offsets into the profile's label section of the device-type file, nothing else.
    bool BitBtn21Click();
    void BitBtn2Click();  // "PRINTER Settings"

    // What the run shows.
    void showTitle();
    void showPage(int index);  // an index outside the pages shows none
    void paintPage(int index, const QColor &colour);
    QColor pageColour(int index) const;
    void paintSide(const QColor &colour);
    void showTestTime(const QString &seconds);
    void showVersion(double version);
    void showDipOk(bool visible);
    void showWriting(int address, const QColor &colour);
    // The "00" panel: line, year - 2000, month, day, hour, minute, second, milliseconds / 10.
    void showStamp(const std::array<int, 8> &fields);
    void setLabelField(LabelField field, const QString &text);
    void showRecord(const QString &serialNumber, const QStringList &lines, const QColor &colour);

    enum class StepButton { Start, DipCheck, Write, Compare, Record };
    QPushButton *button(StepButton which) const;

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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The label page and the settings live in a file of their own: the device-type file's model and the
    // station's plan types do not meet in one translation unit.
    void buildLabelPage(QWidget *page);
    void build();
    QWidget *instructionPage(int index, const QString &text);
    void showLink(bool up);
    void tell(const QString &line);

    const BoardStationProfile &m_profile;
    const LabelProfile &m_labelProfile;
    QString m_section; // of "SWVERSION"
    Setup m_setup;
    int m_lineNumber = 0;
    double m_expectedVersion = -1.0;
};

} // namespace vc
