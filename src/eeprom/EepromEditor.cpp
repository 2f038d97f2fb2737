/*
 * Keeps three things in step: the settings page's field state, the value image of the current
 * unit, and what the unit itself holds. Page signals end in setters and click handlers that change
 * the field state or the image, and render() pushes the state back to the pages. Transfers share
 * one frame: beginTransfer() claims the busy flag, a coroutine works under the scope's stop token,
 * and endTransfer() frees the flag. A comparison keeps the unit's listing, which writing only the
 * changes depends on, and a write to the unit drops that listing again.
 */
#include "eeprom/EepromEditor.h"

#include "common/Dialogs.h"
#include "common/FileListBox.h"
#include "common/NumberFormat.h"
#include "common/Prompts.h"
#include "common/Waits.h"
#include "eeprom/KvbSettingsPage.h"
#include "eeprom/SettingsTable.h"
#include "eeprom/ValueValidation.h"
#include "link/LinkSession.h"
#include "link/PcFrames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace vc {

namespace {

// Stands in when no message window was given: remembers only whether it would be shown, so the waits
// that watch the window behave as with a window nobody closes.
class NoMessages final : public TransferMessages
{
public:
    void clear() override {}
    void setColour(Colour) override {}
    void addLine(const QString &) override {}
    void insertLineAtTop(const QString &) override {}
    void showMessages() override { m_shown = true; }
    void hideMessages() override { m_shown = false; }
    bool isShown() const override { return m_shown; }
    // Without a window there is no Exit to press, so the cancelled checks of the writes stay
    // false.
    bool exitPressed() const override { return false; }
    void resetExitPressed() override {}

private:
    bool m_shown = false;
};

constexpr int kStepRepeatMs = 800;
// The last index is included: loadDefaultTable() fills units 0 to 128, so the unit list must hold
// at least 129 records.
constexpr int kLastDefaultUnit = 128;

} // namespace

EepromEditor::EepromEditor(LinkSession &link, QObject *parent)
    : QObject(parent), m_link(link), m_state(link.state()), m_noMessages(std::make_unique<NoMessages>())
{
    m_messages = m_noMessages.get();
}

EepromEditor::~EepromEditor() = default;

FileListBox *EepromEditor::fileList() const
{
    return m_kvb ? m_kvb->settingsFileList() : nullptr;
}

// The folder is remembered even when no page is attached yet; attach() hands it to the file list
// later. The two calls may therefore come in either order.
void EepromEditor::setSettingsFolder(const QString &dir)
{
    m_settingsDir = dir;
    if (FileListBox *list = fileList())
        list->setDirectory(dir);
}

// Either page may be null. The connections made here are not undone by a later call, so a page
// should be attached once: a second call with the same page would run each of its handlers twice
// per signal.
void EepromEditor::attach(KvbSettingsPage *kvbPage, FanSettingsPage *fanPage)
{
    m_kvb = kvbPage;
    m_fan = fanPage;
    if (kvbPage) {
        if (!m_settingsDir.isEmpty() && kvbPage->settingsFileList())
            kvbPage->settingsFileList()->setDirectory(m_settingsDir);
        connect(kvbPage, &KvbSettingsPage::fieldEdited, this, &EepromEditor::setFieldText);
        connect(kvbPage, &KvbSettingsPage::checkBoxClicked, this, &EepromEditor::setChecked);
        connect(kvbPage, &KvbSettingsPage::fieldKeyReleased, this, &EepromEditor::fieldKeyUp);
        connect(kvbPage, &KvbSettingsPage::fieldLeft, this, &EepromEditor::fieldExit);
        // The transfers run on as coroutines after the click handler has returned.
        connect(kvbPage, &KvbSettingsPage::readRequested, this, [this]() { btnReadEEPromSettingsPCSClick(); });
        connect(kvbPage, &KvbSettingsPage::writeRequested, this, [this]() { WriteEEPromToKVBClick(); });
        connect(kvbPage, &KvbSettingsPage::compareRequested, this,
                &EepromEditor::CompareReadEEPRomDataWithWrittenDataClick);
        connect(kvbPage, &KvbSettingsPage::writeAndCompareRequested, this,
                [this]() { WriteAndCompareKVBRRPromClick(); });
        connect(kvbPage, &KvbSettingsPage::stepRequested, this, [this](int tag) { SendCommandClick(tag); });
        connect(kvbPage, &KvbSettingsPage::refillRequested, this, &EepromEditor::EepromDataToProgramFieldsClick);
        connect(kvbPage, &KvbSettingsPage::fieldsToImageRequested, this, [this]() { PCFieldsToEEPROMClick(); });
        connect(kvbPage, &KvbSettingsPage::pageCheckRequested, this, &EepromEditor::CheckKVBGetallenClick);
        connect(kvbPage, &KvbSettingsPage::openRequested, this, &EepromEditor::BitBtn14Click);
        connect(kvbPage, &KvbSettingsPage::saveRequested, this, &EepromEditor::BitBtn15Click);
        connect(kvbPage, &KvbSettingsPage::deleteRequested, this, &EepromEditor::BitBtn16Click);
        connect(kvbPage, &KvbSettingsPage::compareWithUnitRequested, this, [this]() { compareWithUnit(); });
        connect(kvbPage, &KvbSettingsPage::writeChangesRequested, this, [this]() { writeChangesOnly(); });
    }
    if (fanPage)
        connect(fanPage, &FanSettingsPage::readRequested, this, [this]() { btnReadEEPromSettingsClick(); });
    render();
}

void EepromEditor::setMessages(TransferMessages *messages)
{
    m_messages = messages ? messages : m_noMessages.get();
}

void EepromEditor::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
}

// The view is writable and is chosen anew on each call: the current unit's values, or the scratch
// image while there is no unit. Code that must reach the same memory after a co_await has to keep
// the span, as readForComparison() does, because the current unit may have changed meanwhile.
EepromSpan EepromEditor::image()
{
    if (UnitRecord *unit = m_state.currentUnit())
        return unit->eeprom;
    return m_scratch;
}

// The marks belong to the same unit as image(). With no current unit every mark is zero, so no
// value counts as read; the array is static because the caller gets a view of it.
ReadMarks EepromEditor::readMarks() const
{
    static const std::array<quint8, kEepromSize> nothingRead{};
    if (const UnitRecord *unit = m_state.currentUnit())
        return unit->eepromRead;
    return nothingRead;
}

// Clears the marks of all unit records, not just the current one, so switching units cannot bring
// back marks from before a write.
void EepromEditor::forgetReadValues()
{
    for (UnitRecord &unit : m_state.units)
        unit.clearEepromRead();
}

// Changes to m_page and m_fanPage become visible only through this call; pages that are not
// attached are skipped.
void EepromEditor::render()
{
    if (m_kvb)
        m_kvb->render(m_page);
    if (m_fan)
        m_fan->render(m_fanPage);
}

// ---- Start-up ----

void EepromEditor::loadDefaultTable(const QString &settingsFolder)
{
    // An empty argument keeps a folder that was set earlier instead of clearing it.
    if (!settingsFolder.isEmpty())
        setSettingsFolder(settingsFolder);
    UnitRecord &first = m_state.units[0];
    // Without a settings folder there is no default table (rather than one in whatever folder is current).
    if (m_settingsDir.isEmpty()) {
        first.eeprom.fill(0.0f);
    } else {
        const QString path = QDir(m_settingsDir).filePath(QLatin1String(kDefaultTableName));
        reportUnreadableValues(path, loadSettingsTable(path, first.eeprom));
    }
    // Unit 0 serves as the master: its image, loaded or zeroed, is copied to units 1 to 128, so
    // each starts from the same table whichever address answers first.
    for (int u = 1; u <= kLastDefaultUnit; ++u)
        m_state.units[size_t(u)].eeprom = first.eeprom;
    // The check runs last because painting the fields white would otherwise cover the marks it
    // sets.
    EepromDataToProgramFieldsClick();
    SetKVBFieldsToColor(FieldColour::White);
    CheckKVBGetallenClick();
}

// ---- Image and fields ----

void EepromEditor::EepromDataToProgramFieldsClick()
{
    // Goes from the image to the fields, so text typed but not yet taken into the image is
    // replaced. The flag for a demo table must be up to date before this call, since the check
    // here uses it.
    const EepromSpan img = image();
    fanImageToFields(img, m_fanPage);
    kvbImageToFields(img, m_page);
    checkKvbPage(m_page, m_demoTableLoaded);
    render();
}

// Takes the field texts over into the image. On a field error it shows the message and returns
// false, which makes BitBtn15Click() stop before a file is written.
bool EepromEditor::PCFieldsToEEPROMClick()
{
    if (const std::optional<FieldError> error = kvbFieldsToImage(m_page, image())) {
        Dialogs::instance().message(m_kvb, QStringLiteral("Error"), error->message(), Dialogs::Ok,
                                    Dialogs::Icon::Critical);
        return false;
    }
    return true;
}

void EepromEditor::SetKVBFieldsToColor(FieldColour colour)
{
    setKvbFieldsToColor(m_page, colour);
    render();
}

// This overload takes colours from outside the editor; one without a matching FieldColour changes
// nothing. The editor's own painting goes through the FieldColour overload, which leaves the
// comparison alone.
void EepromEditor::SetKVBFieldsToColor(const QColor &colour)
{
    const std::optional<FieldColour> c = fieldColourFromRgb(colour.rgb());
    // The live monitor paints white when the link is lost and light red when it comes up: whatever unit
    // answers now, the comparison was made with the one before.
    if (c == FieldColour::White || c == FieldColour::LightRed)
        forgetComparison();
    if (c)
        SetKVBFieldsToColor(*c);
}

void EepromEditor::CheckKVBGetallenClick()
{
    checkKvbPage(m_page, m_demoTableLoaded);
    render();
}

// Checks one field while the user types. fieldExit() makes the same call with the flag set, which
// lets checkKvbField() tell typing from leaving the field.
void EepromEditor::fieldKeyUp(const QString &name)
{
    checkKvbField(m_page, name, false, m_demoTableLoaded);
    render();
}

void EepromEditor::fieldExit(const QString &name)
{
    checkKvbField(m_page, name, true, m_demoTableLoaded);
    render();
}

// The contains() test matters because operator[] would add an entry for an unknown name. The text
// stays in the page state only and reaches an image or a table through kvbFieldsToImage().
void EepromEditor::setFieldText(const QString &name, const QString &text)
{
    if (m_page.edits.contains(name))
        m_page.edits[name].text = text;
}

void EepromEditor::setChecked(const QString &name, bool on)
{
    if (m_page.checked.contains(name))
        m_page.checked[name] = on;
}

// ---- Settings table files ----

void EepromEditor::BitBtn14Click()
{
    // The path is empty without a page or without a selected file, and then nothing is loaded.
    const QString path = fileList() ? fileList()->fileName() : QString();
    if (path.isEmpty())
        return;
    // The file is loaded straight into the current image. The demo flag has to be set before the
    // fields are refilled, because that refill already checks them by it.
    reportUnreadableValues(path, loadSettingsTable(path, image()));
    m_demoTableLoaded = isDemoTableName(QFileInfo(path).fileName());
    EepromDataToProgramFieldsClick();
    // Salmon marks the loaded values as not yet written to the unit. It is painted over the marks
    // of the check made during the refill, so the check runs once more afterwards.
    SetKVBFieldsToColor(FieldColour::Salmon);
    CheckKVBGetallenClick();
}

// The name is settled first, then the fields go into the image, and the file is written from the
// image. Each refusal on the way, from the protected default name to a bad field, returns before
// the target file is touched.
void EepromEditor::BitBtn15Click()
{
    Dialogs &dialogs = Dialogs::instance();
    const QString chosen = withTableExtension(
        dialogs.saveFileName(m_kvb, QStringLiteral("Save File As"), m_settingsDir, QStringLiteral("*.dbi")));
    if (chosen.isEmpty()) {
        refreshFileList();
        return;
    }
    switch (classifySaveTarget(chosen, m_settingsDir)) {
    case SaveTarget::ProtectedDefault:
        dialogs.message(m_kvb, QStringLiteral("Error!"),
                        QStringLiteral("Filename StandardTabel.dbi is the default table! Please use a different "
                                       "filename!!!"));
        return;
    // Any answer other than Yes leaves the existing file alone, including one that merely closes
    // the question.
    case SaveTarget::ExistingFile:
        if (dialogs.message(m_kvb, QStringLiteral("Caution!"),
                            QStringLiteral("Filename already exist! Do you want to overwrite?"),
                            Dialogs::Yes | Dialogs::No, Dialogs::Icon::Warning)
            != Dialogs::Yes)
            return;
        break;
    case SaveTarget::New: break;
    }
    if (!PCFieldsToEEPROMClick())
        return;
    QString error;
    if (!saveSettingsTable(chosen, image(), &error))
        dialogs.message(m_kvb, QStringLiteral("Error"),
                        QStringLiteral("Could not write %1\r\n%2").arg(QDir::toNativeSeparators(chosen), error),
                        Dialogs::Ok, Dialogs::Icon::Critical);
    refreshFileList();
}

// The list is refreshed whatever the answer was, so it is read again after a No as well as after a
// deletion.
void EepromEditor::BitBtn16Click()
{
    if (Dialogs::instance().message(m_kvb, QStringLiteral("Attention"), QStringLiteral("Delete File?"),
                                    Dialogs::Yes | Dialogs::No, Dialogs::Icon::Question)
        == Dialogs::Yes) {
        // Only a file of the list can be deleted; without a selection there is nothing to delete.
        const QString path = fileList() ? fileList()->fileName() : QString();
        if (!path.isEmpty())
            QFile::remove(path);
    }
    refreshFileList();
}

void EepromEditor::reportUnreadableValues(const QString &path, const QList<int> &indices)
{
    // One message for the whole file: a damaged table would otherwise ask for a click per key.
    if (!indices.isEmpty())
        Dialogs::instance().message(m_kvb, QStringLiteral("Attention"), unreadableValuesMessage(path, indices));
}

void EepromEditor::refreshFileList()
{
    if (FileListBox *list = fileList())
        list->refresh();
}

// ---- Transfer helpers ----

void EepromEditor::message(TransferMessages::Colour colour, const QStringList &lines)
{
    // Each call starts a fresh text; lines added later with addLine() join it. Showing the window
    // is part of the job, since a listing read goes on only while the window is shown.
    m_messages->clear();
    m_messages->setColour(colour);
    for (const QString &line : lines)
        m_messages->addLine(line);
    m_messages->showMessages();
}

bool EepromEditor::disconnected() const
{
    return !m_link.health().isUp();
}

void EepromEditor::keepAlive()
{
    m_link.health().keepAlive();
}

// Waits only while a command is still under way. The result of that wait is not passed on: true
// means just that the caller was not stopped, so a time-out in there lets the transfer go ahead.
QCoro::Task<bool> EepromEditor::waitForQuietLink(StopToken stop)
{
    if (!m_state.infDone) {
        m_state.commandComplete = false;
        co_await m_link.WaitForCommandCompletion(stop);
    }
    co_return !stop.stopRequested();
}

// The text is taken by value because the coroutine still runs after the caller's argument may be
// gone. When stopped it returns without touching the caption again, and since it returns nothing,
// callers test the stop token themselves.
QCoro::Task<void> EepromEditor::captionFlash(QString text, FieldColour colour, int ms, StopToken stop)
{
    if (m_kvb)
        m_kvb->setCaption(text, colour);
    const bool done = co_await sleepFor(ms, stop);
    if (!done)
        co_return;
    if (m_kvb)
        m_kvb->setCaption(restingCaption(), FieldColour::SkyBlue);
}

// One flag covers all transfers, so a second click while one is running does nothing. A caller
// that gets false must return without endTransfer(), which would free the flag of the transfer
// still running.
bool EepromEditor::beginTransfer()
{
    if (m_busy)
        return false;
    m_busy = true;
    if (m_kvb)
        m_kvb->setComparisonWritable(false);
    Q_EMIT busyChanged(true);
    return true;
}

void EepromEditor::endTransfer()
{
    // The flag is cleared before comparisonWritable() is asked, because that answers false while
    // busy; the other way round the write button would stay off after each transfer.
    m_busy = false;
    if (m_kvb)
        m_kvb->setComparisonWritable(comparisonWritable());
    Q_EMIT busyChanged(false);
}

// ---- Transfers ----

// Every transfer runs with two tokens: stop (this editor's scope: stopTransfer() or the editor going away
// end it without a word; its scope is the editor's last member, so the editor's own members still exist
// while it unwinds) and line (the port lost: the transfer fails at once with its usual messages instead of
// waiting out its time-outs).

// The bulk read's request and its wait for the listing, with the messages while it comes in: the bulk read
// and the comparisons ask alike. Runs with polling paused and the listing expected (the caller's part).
QCoro::Task<EepromListing> EepromEditor::requestListing(StopToken stop, StopToken line)
{
    // Makes the answer for a stop that comes before the read has begun, so callers test the same
    // End value however early the stop came.
    const auto stopped = [] {
        EepromListing l;
        l.end = EepromListing::End::Stopped;
        return l;
    };
    keepAlive();
    // A lost line cuts this pause short but does not end the function here. Only stop does; the
    // line token goes on to readListing(), which reports the loss through the listing's end.
    co_await sleepFor(1000, stop, line);
    if (stop.stopRequested())
        co_return stopped();

    message(TransferMessages::Colour::Yellow, {QStringLiteral("Waiting for command completion ...")});
    co_await waitForQuietLink(stop);
    if (stop.stopRequested())
        co_return stopped();
    m_messages->addLine(QStringLiteral("Sending command to the product ..."));

    EepromTransfer::ReadOptions options = EepromTransfer::ReadOptions::editor();
    options.sending = [this](const QString &frame) { m_lastCommand = frame; };
    // The page control goes off once the unit answers, not when the command is sent. The callers
    // switch it on again when they have dealt with a listing that was not stopped.
    options.answered = [this] {
        if (m_hooks.setPageControlEnabled)
            m_hooks.setPageControlEnabled(false);
        keepAlive();
    };
    // The number of rounds is copied into the callback because options itself is moved away below.
    // With 10 rounds, round 0 shows 9 seconds and round 9 shows 0; a last index of 400 shows as
    // 599, so both numbers count down.
    options.roundStarts = [this, rounds = options.rounds](int round) {
        message(TransferMessages::Colour::Yellow,
                {QStringLiteral("Reading EEProm data started ..."),
                 QStringLiteral("Timeout %1 seconds...").arg(rounds - 1 - round),
                 QStringLiteral("EEPROMDATAFIELD %1").arg(999 - m_state.eepromLastIndex)});
    };
    // Hiding the message window ends the wait for the listing, so that window has to stay shown
    // for as long as the read should go on.
    options.keepWaiting = [this] {
        keepAlive();
        return m_messages->isShown();
    };
    // The task gets a name before it is awaited. As Waits.h explains, GCC 12 may destroy a
    // temporary of a co_await expression twice, and this one is built from options full of
    // callbacks.
    auto read = m_link.eeprom().readListing(std::move(options), stop, line);
    co_return co_await read;
}

// Reads the whole listing into the current image and colours the page by the outcome. The result
// says whether the listing was complete, which is less than saying that every field on the page
// got a value.
QCoro::Task<bool> EepromEditor::bulkRead(StopToken stop)
{
    const StopToken line = m_link.lineToken();
    m_link.eeprom().expectListing();
    PollingPause polling(m_link);
    auto request = requestListing(stop, line);
    const EepromListing listing = co_await request;
    if (listing.end == EepromListing::End::Stopped)
        co_return false;
    if (listing.end == EepromListing::End::NoAnswer) {
        message(TransferMessages::Colour::Red, {QStringLiteral("Send reading EEProm command FAILED ...")});
        keepAlive();
        polling.restore();
        co_return false;
    }

    const bool complete = listing.complete();
    // Light green says the fields equal the unit: not while one of them still shows an older value.
    const QList<int> unread = complete ? unreadPageIndices(readMarks()) : QList<int>();
    if (complete && unread.isEmpty()) {
        SetKVBFieldsToColor(FieldColour::LightGreen);
        m_messages->hideMessages();
    } else if (complete) {
        // The missing addresses go into a single line: with 6 and 98 unread it ends in
        // "EEPROMDATAFIELD 6, 98".
        QStringList numbers;
        for (int i : unread)
            numbers << QString::number(i);
        message(TransferMessages::Colour::Red,
                {QStringLiteral("Reading EEProm FAILED ..."),
                 QStringLiteral("No value received for EEPROMDATAFIELD ") + numbers.join(QStringLiteral(", "))});
    } else {
        message(TransferMessages::Colour::Red, {QStringLiteral("Reading EEProm FAILED ...")});
    }
    if (m_hooks.setPageControlEnabled)
        m_hooks.setPageControlEnabled(true);
    polling.restore();
    // Still true when some page values are missing. A verify after it then works with the read
    // marks, which tell those values from the ones that arrived.
    co_return complete;
}

// Sends the image, after taking the fields into it, and reports how that ended. A stop is returned
// as ExitPressed too, so a caller has to test its stop token before it reads a meaning into the
// result.
QCoro::Task<EepromEditor::WriteResult> EepromEditor::writeSettings(StopToken stop)
{
    if (disconnected()) {
        // Without a link the fields go back to what the image holds, and edits not yet taken over
        // are lost.
        EepromDataToProgramFieldsClick();
        co_return WriteResult::Disconnected;
    }
    // A field that is not a number stops the write before anything is sent.
    if (const std::optional<FieldError> error = kvbFieldsToImage(m_page, image())) {
        co_await PromptService::instance().ask(
            Prompt::message(QStringLiteral("Error"), error->message(), Dialogs::Ok, Dialogs::Icon::Critical), stop);
        co_return WriteResult::FieldError;
    }
    PollingPause polling(m_link);
    keepAlive();
    // An Exit left over from an earlier transfer would otherwise cancel this write at its first
    // check.
    m_messages->resetExitPressed();
    message(TransferMessages::Colour::Yellow, {QStringLiteral("Waiting for command completion ...")});
    const bool done = co_await waitForQuietLink(stop);
    if (!done)
        co_return WriteResult::ExitPressed;

    {
        // The values are noted as whole numbers before the write, because a later read-back
        // overwrites the image; verify() needs them to know what was sent. The block also keeps
        // this span from being used after the waits below, when another unit may be current.
        const EepromSpan img = image();
        for (int i = 0; i < kWrittenValueCount; ++i)
            m_writtenValues[size_t(i)] = UnitRecord::truncToInt(img[i]);
    }
    forgetComparison();
    // From here the image holds what the PC sends; only a read-back tells what the unit kept.
    forgetReadValues();

    EepromTransfer::WriteOptions options = EepromTransfer::WriteOptions::editor();
    options.cancelled = [this] { return m_messages->exitPressed(); };
    options.sending = [this](int index, double value, const QString &frame) {
        m_lastCommand = frame;
        m_messages->insertLineAtTop(writeProgressLine(index, value));
    };
    options.done = [this](int index, bool answered) {
        if (answered)
            markWritten(index);
    };
    // The write set: the parameters the unit has, with the image's values as they are at their turn.
    const auto valueAt = [this](int index) -> std::optional<double> {
        // The current unit is looked up at every address rather than once before the write.
        // Without a unit, or for a parameter the unit lacks, there is no value to send.
        const UnitRecord *unit = m_state.currentUnit();
        if (!unit || !unit->paramPresent[size_t(index)])
            return std::nullopt;
        return image()[index];
    };
    auto write = m_link.eeprom().write(kWrittenValueCount, valueAt, std::move(options), stop);
    const EepromTransfer::WriteResult written = co_await write;
    if (written.end == EepromTransfer::WriteResult::End::Stopped)
        co_return WriteResult::ExitPressed;
    if (written.end == EepromTransfer::WriteResult::End::Unanswered) {
        // Returns with the colours as they are, so addresses that did answer keep their lime.
        // CommandFailed is not a reason for "Write and compare" to stop: it still reads back.
        message(TransferMessages::Colour::Red, {QStringLiteral("Command FAILED ...")});
        keepAlive();
        polling.restore();
        co_await captionFlash(QStringLiteral("Command not completed"), FieldColour::Red, 2000, stop);
        if (stop.stopRequested())
            co_return WriteResult::ExitPressed;
        co_return WriteResult::CommandFailed;
    }

    WriteResult result;
    // Exit pressed during the last write ends the set as well as one pressed before an address.
    if (!m_messages->exitPressed()) {
        m_messages->hideMessages();
        polling.restore();
        co_await captionFlash(QStringLiteral("Command OK"), FieldColour::Lime, 1000, stop);
        if (stop.stopRequested())
            co_return WriteResult::ExitPressed;
        EepromDataToProgramFieldsClick();
        result = WriteResult::Written;
    } else {
        message(TransferMessages::Colour::Red, {QStringLiteral("User pressed EXIT ...")});
        polling.restore();
        result = WriteResult::ExitPressed;
    }
    // Takes away the lime that markWritten() put on the answered fields, both after a finished
    // write and after Exit. Lime means answered, not verified.
    SetKVBFieldsToColor(FieldColour::White);
    co_return result;
}

// An address can have more than one control on the page, so all names with this tag are coloured.
// Edit fields and check boxes keep their colours in separate maps, and a name found in neither is
// passed over.
void EepromEditor::markWritten(int index)
{
    for (const QString &name : kvbControlsWithTag(index)) {
        if (m_page.edits.contains(name))
            m_page.edits[name].colour = FieldColour::Lime;
        else if (m_page.checkColours.contains(name))
            m_page.checkColours[name] = FieldColour::Lime;
    }
    render();
}

// Compares the numbers noted by writeSettings() with the image, so it tells something about the
// unit only after a read-back has filled that image. The write cleared the read marks, which lets
// the comparison see which values have arrived since. With differences the field colours stay as
// they are.
void EepromEditor::verify()
{
    const VerifyReport report = compareWrittenValues(writeSet(), m_writtenValues, image(), readMarks());
    if (showVerdict(report))
        SetKVBFieldsToColor(FieldColour::LightGreen);
}

bool EepromEditor::showVerdict(const VerifyReport &report)
{
    message(TransferMessages::Colour::Yellow, {QStringLiteral("Waiting for command completion ...")});
    for (const QString &line : report.lines)
        m_messages->addLine(line);
    m_messages->showMessages();
    const bool ok = report.differences == 0;
    m_messages->setColour(ok ? TransferMessages::Colour::Lime : TransferMessages::Colour::Red);
    // Each line goes above the one before, so the list appears upside down: from the top there are
    // three blank lines, the verdict, one blank line, and then the report written above.
    for (const QString &line : {QStringLiteral(" "), ok ? QStringLiteral("EEPROM WRITE OK")
                                                        : QStringLiteral("EEPROM WRITE NOT OK"),
                                QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" ")})
        m_messages->insertLineAtTop(line);
    return ok;
}

// Changes a single value by the step coded in the tag and sends just that address. An index
// outside the image ends it before anything is changed.
QCoro::Task<void> EepromEditor::step(int tag, StopToken stop)
{
    const SelectorStep s = SelectorStep::fromTag(tag);
    if (s.index < 0 || s.index >= kEepromSize)
        co_return;
    // The image takes the step first, and the frame further down is built from the image. This is
    // why the step also works without a link, where it changes the table only.
    image()[s.index] = s.apply(image()[s.index]);

    if (disconnected()) {
        // Only addresses 98 and 6 have a marker to turn salmon as not yet written; for the others
        // the name stays null and just the fields are refilled.
        const char *markerName = s.index == 98 ? "eepKVBSetpointTemperature"
                                 : s.index == 6 ? "eepKVBMinWaterTemperature"
                                                : nullptr;
        if (markerName)
            m_page.markers[QLatin1String(markerName)].colour = FieldColour::Salmon;
        EepromDataToProgramFieldsClick();
        co_return;
    }

    // The frame is complete before the wait for a quiet link, so the value and the destination are
    // those of the moment of the click, even if other frames change the state meanwhile.
    m_lastCommand = pcframe::eepromWrite(s.index, image()[s.index],
                                         pcframe::Destination::unit(m_state.lastSourceAddress, m_state.frameKindChar));
    PollingPause polling(m_link);
    keepAlive();
    message(TransferMessages::Colour::Yellow, {QStringLiteral("Waiting for command completion ...")});
    const bool done = co_await waitForQuietLink(stop);
    if (!done)
        co_return;
    m_messages->addLine(QStringLiteral("Sending command to the product ..."));
    // The comparison is dropped before the command goes out, because even a command without an
    // answer may have changed the unit.
    forgetComparison();
    const bool written = co_await m_link.WriteSetRepeatDelayAndCheckTimeout(m_lastCommand, kStepRepeatMs, stop);
    if (stop.stopRequested())
        co_return;
    if (written) {
        m_messages->hideMessages();
        polling.restore();
        co_await captionFlash(QStringLiteral("Command OK"), FieldColour::Lime, 1000, stop);
        if (stop.stopRequested())
            co_return;
        EepromDataToProgramFieldsClick();
    } else {
        message(TransferMessages::Colour::Red, {QStringLiteral("Command FAILED ...")});
        keepAlive();
        polling.restore();
        co_await captionFlash(QStringLiteral("Command not completed"), FieldColour::Red, 2000, stop);
    }
}

// ---- Compare before writing ----

std::span<const quint8, kEepromSize> EepromEditor::writeSet() const
{
    static const std::array<quint8, kEepromSize> nothingPresent{};
    if (const UnitRecord *unit = m_state.currentUnit())
        return unit->paramPresent;
    return nothingPresent;
}

// Builds the table in a copy: the image's values with the field texts laid over them. Unlike the
// full write it leaves the image alone, so asking for a comparison does not change what the editor
// holds. No table comes back when a field is in error.
QCoro::Task<std::optional<EepromEditor::Table>> EepromEditor::tableToSend(StopToken stop)
{
    Table table;
    const EepromSpan img = image();
    std::copy(img.begin(), img.end(), table.begin());
    // The full write's rule: a field that is not a number stops it before anything is sent.
    if (const std::optional<FieldError> error = kvbFieldsToImage(m_page, table)) {
        co_await PromptService::instance().ask(
            Prompt::message(QStringLiteral("Error"), error->message(), Dialogs::Ok, Dialogs::Icon::Critical), stop);
        co_return std::nullopt;
    }
    co_return table;
}

// A listing read for a comparison as the bulk read reads it, after which the editor is as it was: the
// listing came into the image the fields show, so the image gets the table back, the fields their texts and
// colours, and no value counts as read any more (the image no longer holds the unit's).
QCoro::Task<EepromListing> EepromEditor::readForComparison(Table table, StopToken stop)
{
    // The span and the page state are taken before the read, so that afterwards the values go back
    // into the same image even if another unit has become current.
    const EepromSpan target = image();
    const KvbPageState shown = m_page;
    // What the user typed while the listing came in would be lost when the fields get their texts back.
    if (m_hooks.setPageControlEnabled)
        m_hooks.setPageControlEnabled(false);
    m_link.eeprom().expectListing();
    PollingPause polling(m_link);
    auto request = requestListing(stop, m_link.lineToken());
    const EepromListing listing = co_await request;
    // Restoring comes before the test for a stop, so a read cut short leaves no half listing in
    // the image. What goes back is the table passed in, so values typed into the fields but not
    // yet taken over are now in the image as well.
    std::copy(table.begin(), table.end(), target.begin());
    forgetReadValues();
    m_page = shown;
    if (listing.end == EepromListing::End::Stopped)
        co_return listing;

    switch (listing.end) {
    case EepromListing::End::NoAnswer:
        message(TransferMessages::Colour::Red, {QStringLiteral("Send reading EEProm command FAILED ...")});
        keepAlive();
        break;
    case EepromListing::End::Incomplete:
        message(TransferMessages::Colour::Red, {QStringLiteral("Reading EEProm FAILED ...")});
        break;
    case EepromListing::End::Complete: m_messages->hideMessages(); break;
    case EepromListing::End::Stopped: break;
    }
    render();
    if (m_hooks.setPageControlEnabled)
        m_hooks.setPageControlEnabled(true);
    polling.restore();
    co_return listing;
}

// Stores the difference and the listing together. A listing being present is what marks the
// comparison as current; the difference alone may be an old one.
void EepromEditor::showComparison(const Table &table, const EepromListing &listing)
{
    m_diff = compareSettings(table, listing, writeSet());
    m_unitListing = listing;
    if (m_kvb)
        m_kvb->showComparison(*m_diff, comparisonWritable());
}

// Needs three things at once: no transfer running, a listing that still stands for the unit, and a
// difference that allows writing.
bool EepromEditor::comparisonWritable() const
{
    return !m_busy && m_unitListing && m_diff && m_diff->writable();
}

// Only the listing is dropped, which blocks "Write changes only" while the rows remain to be read.
// With no listing there is nothing to outdate, so repeated calls do not repeat the notice.
void EepromEditor::forgetComparison()
{
    if (!m_unitListing)
        return;
    m_unitListing.reset();
    if (m_kvb)
        m_kvb->showComparisonOutdated();
}

// An incomplete listing is shown too, with its missing values as unknown; the result is true only
// for a complete one. A stop or a field error leaves the earlier comparison on display.
QCoro::Task<bool> EepromEditor::compare(StopToken stop)
{
    if (disconnected())
        co_return false;
    auto asked = tableToSend(stop);
    const std::optional<Table> table = co_await asked;
    if (!table || stop.stopRequested())
        co_return false;
    auto read = readForComparison(*table, stop);
    const EepromListing listing = co_await read;
    if (listing.end == EepromListing::End::Stopped)
        co_return false;
    showComparison(*table, listing);
    co_return listing.complete();
}

// Writes only the addresses that differ from the last listing, then reads the unit back and
// compares again. It needs a listing that is still current, so a comparison must come first, and a
// second run needs the new listing made by the read-back.
QCoro::Task<void> EepromEditor::writeChanges(StopToken stop)
{
    if (!m_unitListing || disconnected())
        co_return;
    // A listing of the unit that answered before is no account of this one.
    if (m_unitListing->address != m_state.currentAddress) {
        forgetComparison();
        co_return;
    }
    auto asked = tableToSend(stop);
    const std::optional<Table> table = co_await asked;
    if (!table || stop.stopRequested())
        co_return;
    // The table as it stands now (its fields may have changed since) against what the unit listed; the
    // view shows exactly what goes out.
    showComparison(*table, *m_unitListing);
    // The fresh comparison may have nothing left to write, for example when the user has set the
    // fields back to the unit's values. The updated view is then all that happens.
    if (!m_diff->writable())
        co_return;
    const QList<int> addresses = m_diff->toWrite();
    // Two views of the same set: chosen flags the addresses to send, and planned holds the whole
    // numbers expected back. Both are indexed by address, so each address to write must lie below
    // kWrittenValueCount.
    std::array<quint8, kEepromSize> chosen{};
    std::array<int, kWrittenValueCount> planned{};
    for (int a : addresses) {
        chosen[size_t(a)] = 1;
        // The value is brought into the range of int before it is narrowed: with a 32-bit int,
        // 3000000000 becomes 2147483647 instead of wrapping round to a negative number.
        planned[size_t(a)] = int(std::clamp<qint64>(valueAsWritten((*table)[size_t(a)]),
                                                   std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    // The image holds what goes out, as with the full write.
    std::copy(table->begin(), table->end(), image().begin());

    PollingPause polling(m_link);
    keepAlive();
    m_messages->resetExitPressed();
    message(TransferMessages::Colour::Yellow, {QStringLiteral("Waiting for command completion ...")});
    const bool quiet = co_await waitForQuietLink(stop);
    if (!quiet)
        co_return;
    forgetReadValues();
    // From the first write on the unit is no longer what was compared, until the read-back says what it is.
    forgetComparison();

    EepromTransfer::WriteOptions options = EepromTransfer::WriteOptions::editor();
    options.cancelled = [this] { return m_messages->exitPressed(); };
    options.sending = [this](int index, double value, const QString &frame) {
        m_lastCommand = frame;
        m_messages->insertLineAtTop(writeProgressLine(index, value));
    };
    options.done = [this](int index, bool answered) {
        if (answered)
            markWritten(index);
    };
    // The table and the flags are copied into the callback, so edits made during the write do not
    // change what goes out. The full write differs here: it takes each value from the image at its
    // turn.
    const auto valueAt = [values = *table, chosen](int index) -> std::optional<double> {
        if (index < 0 || index >= kEepromSize || !chosen[size_t(index)])
            return std::nullopt;
        return values[size_t(index)];
    };
    auto write = m_link.eeprom().write(kWrittenValueCount, valueAt, std::move(options), stop);
    const EepromTransfer::WriteResult written = co_await write;
    if (written.end == EepromTransfer::WriteResult::End::Stopped)
        co_return;
    if (written.end == EepromTransfer::WriteResult::End::Unanswered) {
        // As with "Write and compare": the read-back still shows what the unit holds now.
        message(TransferMessages::Colour::Red, {QStringLiteral("Command FAILED ...")});
        keepAlive();
        polling.restore();
        co_await captionFlash(QStringLiteral("Command not completed"), FieldColour::Red, 2000, stop);
        if (stop.stopRequested())
            co_return;
    } else if (m_messages->exitPressed()) {
        message(TransferMessages::Colour::Red, {QStringLiteral("User pressed EXIT ...")});
        polling.restore();
        // After Exit there is no read-back, so the fields turn red and the comparison stays
        // outdated: part of the set may have been written.
        SetKVBFieldsToColor(FieldColour::Red);
        co_return;
    } else {
        m_messages->hideMessages();
        polling.restore();
        co_await captionFlash(QStringLiteral("Command OK"), FieldColour::Lime, 1000, stop);
        if (stop.stopRequested())
            co_return;
        EepromDataToProgramFieldsClick();
    }
    // White has to come before the read-back, since readForComparison() saves the page with its
    // colours and puts exactly that back. After a command that failed it also clears the lime of
    // the addresses that had answered.
    SetKVBFieldsToColor(FieldColour::White);

    auto readBack = readForComparison(*table, stop);
    const EepromListing listing = co_await readBack;
    if (listing.end == EepromListing::End::Stopped)
        co_return;
    // This makes a listing current again, so endTransfer() can enable the write button if
    // differences are left.
    showComparison(*table, listing);
    // Without a complete read-back the read's failure message stands, and the view shows what is unknown.
    if (!listing.complete())
        co_return;
    // The check uses the listing's own values and arrival flags. The image cannot serve here:
    // readForComparison() has put the table back into it and cleared the read marks, so the table
    // would be compared with itself.
    const VerifyReport report = compareWrittenValues(chosen, planned, listing.values, listing.arrived);
    const bool verified = showVerdict(report);
    // Light green says the fields equal the unit: every compared address, not only the written ones.
    if (verified && m_diff->differing == 0 && m_diff->unknown == 0)
        SetKVBFieldsToColor(FieldColour::LightGreen);
}

// The work sits in compare() so that its many early returns all come back to the one endTransfer()
// here. The other click handlers are split in the same way.
QCoro::Task<void> EepromEditor::compareWithUnit()
{
    if (!beginTransfer())
        co_return;
    const StopToken stop = m_scope.token();
    co_await compare(stop);
    endTransfer();
}

QCoro::Task<void> EepromEditor::writeChangesOnly()
{
    if (!beginTransfer())
        co_return;
    const StopToken stop = m_scope.token();
    co_await writeChanges(stop);
    endTransfer();
}

QCoro::Task<void> EepromEditor::btnReadEEPromSettingsPCSClick()
{
    if (!beginTransfer())
        co_return;
    const StopToken stop = m_scope.token();
    co_await bulkRead(stop);
    endTransfer();
}

QCoro::Task<void> EepromEditor::WriteEEPromToKVBClick()
{
    if (!beginTransfer())
        co_return;
    const StopToken stop = m_scope.token();
    co_await writeSettings(stop);
    endTransfer();
}

// Needs no beginTransfer(), because verify() runs through without waiting. The busy test keeps it
// from judging an image that a transfer is just filling.
void EepromEditor::CompareReadEEPRomDataWithWrittenDataClick()
{
    if (m_busy)
        return;
    verify();
}

// Writes, reads back and verifies as one transfer under a single busy flag. That is why it calls
// writeSettings() and bulkRead() directly: their click handlers would find the editor busy and
// return.
QCoro::Task<void> EepromEditor::WriteAndCompareKVBRRPromClick()
{
    if (!beginTransfer())
        co_return;
    const StopToken stop = m_scope.token();
    // A field that is not a number ends the whole operation; a failed command still reads back.
    const WriteResult written = co_await writeSettings(stop);
    if (stop.stopRequested() || written == WriteResult::FieldError) {
        endTransfer();
        co_return;
    }
    // The window is asked rather than the result, because a failed command or a missing link must
    // still lead to the read-back.
    bool exitPressed = m_messages->exitPressed();
    if (!exitPressed) {
        const bool readBack = co_await bulkRead(stop);
        if (stop.stopRequested()) {
            endTransfer();
            co_return;
        }
        // Asked again, since Exit may have been pressed while the listing came in; the verdict is
        // then left out and the fields turn red.
        exitPressed = m_messages->exitPressed();
        // Without a complete read-back the image still holds what was sent, and comparing it with itself
        // would report a unit that never answered as written: the read's failure message stands instead.
        if (!exitPressed && readBack)
            verify();
    }
    if (exitPressed)
        SetKVBFieldsToColor(FieldColour::Red);
    endTransfer();
}

QCoro::Task<void> EepromEditor::SendCommandClick(int tag)
{
    if (!beginTransfer())
        co_return;
    const StopToken stop = m_scope.token();
    co_await step(tag, stop);
    endTransfer();
}

// Only asks for the listing: it pauses polling, sends the frame after 500 ms and gives it another
// 100 ms. It neither waits for the listing to be complete nor refills a page, and a stop during
// the first pause means nothing is sent.
QCoro::Task<void> EepromEditor::btnReadEEPromSettingsClick()
{
    if (!beginTransfer())
        co_return;
    const StopToken stop = m_scope.token();
    {
        // The inner block destroys the polling pause before endTransfer() announces that the
        // editor is free again.
        PollingPause polling(m_link);
        const bool waited = co_await sleepFor(500, stop);
        if (waited) {
            m_lastCommand = pcframe::eepromListing();
            m_link.serial().SendFrame(m_lastCommand);
            co_await sleepFor(100, stop);
        }
    }
    endTransfer();
}

} // namespace vc
