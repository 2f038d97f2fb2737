#pragma once
// The EEPROM settings editor of the main window: the booster page's state, the mappings between the
// image of the unit that answered last and the fields, the settings table files, the default table
// loaded at start-up, and the transfers to and from the unit (bulk read, write, verify, +/- steps, the
// controller page's broadcast read). The main window owns one, hands it the two page widgets and the
// message window, and forwards the calls other parts make (refill, colouring, file list refresh).

#include "common/OpScope.h"
#include "eeprom/KvbPage.h"
#include "eeprom/SettingsDiff.h"
#include "eeprom/TransferLogic.h"
#include "eeprom/TransferMessages.h"
#include "link/EepromTransfer.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace vc {

class FanSettingsPage;
class FileListBox;
class KvbSettingsPage;
class LinkSession;
struct DeviceState;

class EepromEditor : public QObject
{
    Q_OBJECT
public:
    // What the editor asks of the main window. Every hook has a default, so tests set only what they need.
    struct Hooks
    {
        // PageControl2, the main page control, is locked during a bulk read. Default: nothing.
        std::function<void(bool)> setPageControlEnabled;
    };

    explicit EepromEditor(LinkSession &link, QObject *parent = nullptr);
    ~EepromEditor() override;

    // The settings folder (settings tables, "StandardTabel.dbi", "StandardTabel.OMXC"). Also points the
    // page's file list at it.
    void setSettingsFolder(const QString &dir);
    QString settingsFolder() const { return m_settingsDir; }
    // The page widgets; either may be nullptr. Not owned.
    void attach(KvbSettingsPage *kvbPage, FanSettingsPage *fanPage);
    // The message window; nullptr shows nothing. Not owned.
    void setMessages(TransferMessages *messages);
    void setHooks(Hooks hooks);

    // ---- Start-up ----
    // Loads "StandardTabel.dbi" of the settings folder into units 0..128 (a missing file gives zeros),
    // refills the fields white and checks them. Run once by the main window's creation on a normal start;
    // a non-empty settingsFolder also becomes the settings folder. ("StandardTabel.OMXC" is written by
    // vc::writeStandardProfile, StandardProfile.h.)
    void loadDefaultTable(const QString &settingsFolder = QString());

    // ---- Image and fields ----
    void EepromDataToProgramFieldsClick();
    // False (after telling the user which field) when a field is not a number; the image is then unchanged.
    bool PCFieldsToEEPROMClick();
    void SetKVBFieldsToColor(FieldColour colour);
    // The same for callers that pass pixels (the live monitor); colours that are none of the editor's
    // state colours are ignored.
    void SetKVBFieldsToColor(const QColor &colour);
    void CheckKVBGetallenClick();
    // The fields' own events: typing marks a field, leaving it clamps its value.
    void fieldKeyUp(const QString &name);
    void fieldExit(const QString &name);
    void setFieldText(const QString &name, const QString &text);
    void setChecked(const QString &name, bool on);

    // ---- Settings table files ----
    void BitBtn14Click(); // Open
    void BitBtn15Click(); // Save
    void BitBtn16Click(); // Delete
    // Re-reads the list of settings tables (after the folder monitor saw a change).
    void refreshFileList();
    bool demoTableLoaded() const { return m_demoTableLoaded; }

    // ---- Transfers (one at a time: a request while one runs is ignored) ----
    QCoro::Task<void> btnReadEEPromSettingsPCSClick(); // bulk read
    QCoro::Task<void> WriteEEPromToKVBClick();         // write the write set
    void CompareReadEEPRomDataWithWrittenDataClick();  // verify
    QCoro::Task<void> WriteAndCompareKVBRRPromClick(); // write, read back, verify
    QCoro::Task<void> SendCommandClick(int tag);       // +/- step of a selector, written at once
    QCoro::Task<void> btnReadEEPromSettingsClick();    // controller page: broadcast read, no waiting

    // ---- Compare before writing ----
    // "Compare with unit": reads the unit's listing and shows, in the comparison window, where the table
    // (the fields as "Write settings" would send them) and the unit differ. Sends no write; the fields and
    // the image show the table again afterwards.
    QCoro::Task<void> compareWithUnit();
    // "Write changes only": writes the addresses of the last comparison that differ (within their limits)
    // and verifies them by reading the listing back, which is also the new comparison. Refused while the
    // comparison has unknown addresses, another unit answered since, or the unit was written otherwise.
    QCoro::Task<void> writeChangesOnly();
    // The comparison shown, if any; comparisonCurrent: it still tells what the unit holds.
    const std::optional<SettingsDiff> &comparison() const { return m_diff; }
    bool comparisonCurrent() const { return m_unitListing.has_value(); }

    bool isBusy() const { return m_busy; }
    // Ends the running transfer (it reports nothing more).
    void stopTransfer() { m_scope.stop(); }

    // ---- State, for the main window and tests ----
    const KvbPageState &page() const { return m_page; }
    const FanPageState &fanPage() const { return m_fanPage; }
    // The image the editor works on: the unit at currentAddress (a scratch image when that address has no
    // unit record).
    EepromSpan image();
    // Which values of that image arrived from the unit in the last listing (none since a write).
    ReadMarks readMarks() const;
    const std::array<int, kWrittenValueCount> &writtenValues() const { return m_writtenValues; }
    QString lastCommand() const { return m_lastCommand; }
    static QString restingCaption() { return QStringLiteral("KVB eeprom settings : "); }

Q_SIGNALS:
    // A transfer started or ended.
    void busyChanged(bool busy);

private:
    enum class WriteResult { Written, CommandFailed, ExitPressed, Disconnected, FieldError };

    void render();
    FileListBox *fileList() const;
    void reportUnreadableValues(const QString &path, const QList<int> &indices);
    void message(TransferMessages::Colour colour, const QStringList &lines);
    bool disconnected() const;
    void keepAlive();
    QCoro::Task<bool> waitForQuietLink(StopToken stop);
    QCoro::Task<void> captionFlash(QString text, FieldColour colour, int ms, StopToken stop);
    void forgetReadValues();
    bool beginTransfer();
    void endTransfer();

    QCoro::Task<EepromListing> requestListing(StopToken stop, StopToken line);
    QCoro::Task<bool> bulkRead(StopToken stop);
    QCoro::Task<WriteResult> writeSettings(StopToken stop);
    void verify();
    // The verifier's report in the message window; true when nothing differs.
    bool showVerdict(const VerifyReport &report);
    // A written parameter's controls turn lime.
    void markWritten(int index);
    QCoro::Task<void> step(int tag, StopToken stop);

    using Table = std::array<float, kEepromSize>;
    // The table a write would send: the image with the fields put in; nothing (after telling the user)
    // when a field is not a number.
    QCoro::Task<std::optional<Table>> tableToSend(StopToken stop);
    std::span<const quint8, kEepromSize> writeSet() const;
    QCoro::Task<EepromListing> readForComparison(Table table, StopToken stop);
    void showComparison(const Table &table, const EepromListing &listing);
    QCoro::Task<bool> compare(StopToken stop);
    QCoro::Task<void> writeChanges(StopToken stop);
    // The unit was (or may have been) changed otherwise: the comparison no longer tells what it holds.
    void forgetComparison();
    bool comparisonWritable() const;

    LinkSession &m_link;
    DeviceState &m_state;
    QString m_settingsDir;
    QPointer<KvbSettingsPage> m_kvb;
    QPointer<FanSettingsPage> m_fan;
    std::unique_ptr<TransferMessages> m_noMessages;
    TransferMessages *m_messages = nullptr;
    Hooks m_hooks;

    KvbPageState m_page = KvbPageState::initial();
    FanPageState m_fanPage;
    bool m_demoTableLoaded = false;
    std::array<float, kEepromSize> m_scratch{};
    std::array<int, kWrittenValueCount> m_writtenValues{};
    QString m_lastCommand;
    bool m_busy = false;
    // The listing the comparison shown was made from, while it still tells what the unit holds.
    std::optional<EepromListing> m_unitListing;
    std::optional<SettingsDiff> m_diff;
    // Last member: a running transfer unwinds while everything above still exists.
    OpScope m_scope;
};

} // namespace vc
