#pragma once
// The booster ("KVB") settings page: the parameter fields with their captions and unit boxes, the two
// "Selected" markers with their +/- buttons, the transfer buttons, and the "Settings" panel with the list
// of settings tables and its Open, Save and Delete buttons. It shows a KvbPageState and reports what the
// user does; EepromEditor decides everything.

#include "common/FileListBox.h"
#include "eeprom/KvbPage.h"
#include "eeprom/SettingsDiff.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vc {

class EepromCompareWindow;

class KvbSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit KvbSettingsPage(QWidget *parent = nullptr);

    // Texts, checks, colours, hints, length limits and marker positions. Texts equal to what a field
    // shows already are left alone, so rendering while the user types keeps the cursor where it is.
    void render(const KvbPageState &state);

    // KVBEEPromSettings: the caption at the top, also used for short status texts.
    void setCaption(const QString &text, FieldColour colour);
    QString captionText() const;
    FieldColour captionColour() const { return m_captionColour; }

    // ReadEEPromFromKVB, WriteAndCompareKVBRRProm and CompareWithUnit: usable only while a unit is connected
    // ("Write changes only" as well, when the comparison allows it).
    void setTransferButtonsEnabled(bool on);

    // The comparison window beside the page: shown with the comparison; writable says whether the
    // comparison allows "Write changes only" now (it is pressable only while a unit is connected, too).
    void showComparison(const SettingsDiff &diff, bool writable);
    void setComparisonWritable(bool writable);
    // The comparison shown no longer holds: it stays for reference, but nothing can be written from it.
    void showComparisonOutdated();
    EepromCompareWindow *compareWindow() const { return m_compare; }
    // dspSelectedKVBFans: level with the first (1) or second (2) fan-type row, hidden otherwise.
    void showSelectedFans(int fanSystem);

    // SettingsFileListBoxKVB ("*.DBI"); the main window points it at the settings folder and refreshes it
    // when the folder monitor reports a change. nullptr once an adopted list is gone.
    FileListBox *settingsFileList() const { return m_fileList; }
    // Works with the main window's own list instead of the page's: the page's list and panel go, and
    // Open, Save and Delete move under the given list when its parent stacks widgets in a box layout.
    void useFileList(FileListBox *list);
    // Open, Save and Delete (BitBtn14, BitBtn15, BitBtn16).
    QWidget *fileButtons() const { return m_fileButtons; }

    QLineEdit *edit(const QString &name) const { return m_edits.value(name); }
    QCheckBox *checkBox(const QString &name) const { return m_checks.value(name); }
    QLabel *marker(const QString &name) const { return m_markers.value(name); }
    QAbstractButton *button(const QString &name) const;
    QFrame *panel() const { return m_panel; }

Q_SIGNALS:
    void fieldEdited(const QString &name, const QString &text);
    void fieldKeyReleased(const QString &name);
    void fieldLeft(const QString &name);
    void checkBoxClicked(const QString &name, bool checked);
    // Buttons, by their handlers.
    void readRequested();            // ReadEEPromFromKVB, btnReadEEPromSettingsPCS
    void writeRequested();           // WriteEEPromToKVB
    void compareRequested();         // CompareReadEEPRomDataWithWrittenData
    void writeAndCompareRequested(); // WriteAndCompareKVBRRProm
    void stepRequested(int tag);     // BitBtn6, BitBtn11, BitBtn9, BitBtn10, SendCommand
    void refillRequested();          // EepromDataToProgramFields
    void fieldsToImageRequested();   // PCFieldsToEEPROM
    void pageCheckRequested();       // CheckKVBGetallen
    void openRequested();            // BitBtn14
    void saveRequested();            // BitBtn15
    void deleteRequested();          // BitBtn16
    void compareWithUnitRequested(); // CompareWithUnit
    void writeChangesRequested();    // WriteChangesOnly, in the comparison window

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *addEdit(const char *name, int x, int y, int width = 40);
    QLabel *addCaption(const QString &text, int y);
    void addUnit(const QString &name, const QString &unit, int x, int y);
    QPushButton *addButton(QWidget *parent, const char *name, const QString &text, int tag = -1);

    QFrame *m_panel = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_selectedFans = nullptr;
    FieldColour m_captionColour = FieldColour::SkyBlue;
    QPointer<FileListBox> m_fileList; // the main window's list may go first
    QWidget *m_settingsPanel = nullptr;
    QWidget *m_fileButtons = nullptr;
    QHash<QString, QLineEdit *> m_edits;
    QHash<QString, QCheckBox *> m_checks;
    QHash<QString, QLabel *> m_markers;
    QHash<QString, int> m_markerRowY;
    QHash<QString, QPushButton *> m_buttons;
    int m_fanRowY[2] = {0, 0};
    EepromCompareWindow *m_compare = nullptr;
    bool m_transfersEnabled = true;
    bool m_comparisonWritable = false;
};

// The controller's "Fan Settings" page: FSP1..FSP18, the five selected-fan-speed labels and the page's
// three buttons, of which only "Read settings from OMXC to PC" does something.
class FanSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit FanSettingsPage(QWidget *parent = nullptr);
    void render(const FanPageState &state);
    QLineEdit *field(int n) const { return m_fsp[n - 1]; } // 1..18
    QLabel *label(int i) const { return m_labels[i]; }     // 0..4 in fanLabelNames() order

Q_SIGNALS:
    void readRequested(); // btnReadEEPromSettings

private:
    QLineEdit *m_fsp[kFanFieldCount] = {};
    QLabel *m_labels[5] = {};
};

} // namespace vc
