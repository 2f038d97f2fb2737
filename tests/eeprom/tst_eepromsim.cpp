// The booster editor's transfers and a waiting command against the simulated booster, on both lines: the
// devices in-process on the test clock, and the unitsim program on a pseudo-terminal. One test body runs on
// both, so what passes in milliseconds on the test clock is known to hold over a real port as well.
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "eeprom/EepromEditor.h"
#include "eeprom/KvbSettingsPage.h"
#include "eeprom/SettingsTable.h"
#include "link/LinkSession.h"
#include "support/BoosterLink.h"
#include "support/RecordingMessages.h"
#include "support/UnitLine.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using namespace vc;
using Kind = test::UnitLine::Kind;

Q_DECLARE_METATYPE(test::UnitLine::Kind)

namespace {

QCoro::Task<void> capture(QCoro::Task<bool> task, std::optional<bool> &out)
{
    out = co_await std::move(task);
}

} // namespace

class TestEepromSim : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void bulkReadFillsTheFields_data() { lines(); }
    void bulkReadFillsTheFields();
    void writeAndCompareSendsTheWriteSet_data() { lines(); }
    void writeAndCompareSendsTheWriteSet();
    void stuckAddressIsNotOk_data();
    void stuckAddressIsNotOk();
    void answeredWriteReturnsAtOnce_data() { lines(); }
    void answeredWriteReturnsAtOnce();
    void unansweredWriteFails_data() { lines(); }
    void unansweredWriteFails();

private:
    static void lines()
    {
        QTest::addColumn<Kind>("line");
        QTest::newRow(test::UnitLine::name(Kind::InProcess)) << Kind::InProcess;
        QTest::newRow(test::UnitLine::name(Kind::Pty)) << Kind::Pty;
    }
    // The booster on the line of the current row, the editor on its session.
    bool start(const QStringList &simArgs = {});
    template<typename T>
    bool finish(QCoro::Task<T> &task, int timeoutMs = 90000)
    {
        return m_line->runUntil([&] { return task.isReady(); }, timeoutMs);
    }
    QList<int> writtenIndices() const;

    QTemporaryDir m_dir;
    std::unique_ptr<test::UnitLine> m_line;
    std::unique_ptr<KvbSettingsPage> m_page;
    std::unique_ptr<test::RecordingMessages> m_messages;
    std::unique_ptr<EepromEditor> m_editor;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    QStringList m_sent;
};

bool TestEepromSim::start(const QStringList &simArgs)
{
    QFETCH(Kind, line);
    m_dialogs = std::make_unique<ScriptedDialogs>();
    Dialogs::install(m_dialogs.get());
    // Over the port the line runs unpaced, so real time stays short; in-process it costs nothing to pace
    // the answers as the cable does.
    const QString baud = line == Kind::Pty ? QStringLiteral("0") : QStringLiteral("38400");
    m_line = test::UnitLine::start(line, QStringList{"--baud", baud, "--uid-broadcast", "0", "--device-type", "9",
                                                     "--mode-switch", "8"}
                                             + simArgs);
    if (!m_line->isRunning()) {
        qWarning() << m_line->errorString();
        return false;
    }
    LinkSession &link = m_line->session();
    link.setOperatingMode(20);
    connect(&link.serial(), &LineTransport::comMemoLine, this, [this](const QString &l) { m_sent << l; });
    test::prepareBoosterLink(link.state());
    m_page = std::make_unique<KvbSettingsPage>();
    m_messages = std::make_unique<test::RecordingMessages>();
    m_editor = std::make_unique<EepromEditor>(link);
    m_editor->attach(m_page.get(), nullptr);
    m_editor->setMessages(m_messages.get());
    return true;
}

void TestEepromSim::cleanup()
{
    m_editor.reset();
    m_page.reset();
    m_messages.reset();
    m_line.reset();
    Dialogs::install(nullptr);
    m_dialogs.reset();
    m_sent.clear();
}

QList<int> TestEepromSim::writtenIndices() const
{
    QList<int> indices;
    for (const QString &line : m_sent) {
        const int at = line.indexOf("ZWEE");
        if (at >= 0)
            indices << line.mid(at + 4, 3).toInt();
    }
    return indices;
}

void TestEepromSim::bulkReadFillsTheFields()
{
    const auto img = test::boosterImage();
    const QString table = m_dir.filePath("start.dbi");
    QVERIFY(saveSettingsTable(table, img));
    QVERIFY(start({"--eeprom", table}));

    auto task = m_editor->btnReadEEPromSettingsPCSClick();
    QVERIFY(finish(task));
    QVERIFY2(m_messages->lines.isEmpty() || !m_messages->shown, qPrintable(m_messages->lines.join('|')));
    const DeviceState &s = m_line->session().state();
    QCOMPARE(s.eepromDumpDone, 1);
    for (int i = 0; i < kEepromSize; ++i)
        QCOMPARE(s.units[1].eeprom[size_t(i)], img[size_t(i)]);
    // The status timer refills the fields when it sees the end of the listing.
    m_editor->EepromDataToProgramFieldsClick();
    QCOMPARE(m_page->edit("eepHotWaterT1")->text(), QString("38"));
    QCOMPARE(m_page->edit("eepSPT7")->text(), QString("22"));
    QCOMPARE(m_page->edit("eepDeadBandTR")->text(), QString("1.5"));
    QCOMPARE(m_editor->page().edits.value("eepSPT1").colour, FieldColour::LightGreen);
    QCOMPARE(m_sent.filter("PEE").size(), 1);
}

void TestEepromSim::writeAndCompareSendsTheWriteSet()
{
    QVERIFY(start());
    m_line->session().state().units[1].eeprom = test::boosterImage();
    m_editor->EepromDataToProgramFieldsClick();
    QCOMPARE(m_line->command("stats reset"), QString("OK"));

    auto task = m_editor->WriteAndCompareKVBRRPromClick();
    QVERIFY(finish(task));
    QCOMPARE(writtenIndices(), test::kBoosterWriteSet);
    QCOMPARE(m_line->received("WEE"), 36);
    QCOMPARE(m_line->received("PEE"), 1);
    QCOMPARE(m_messages->lines.value(3), QString("EEPROM WRITE OK"));
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Lime);
    QCOMPARE(m_messages->lines.filter(QRegularExpression("^OK  KVB data ")).size(), 36);
    const auto img = test::boosterImage();
    for (int i : {0, 6, 84, 105, 132, 139})
        QCOMPARE(m_line->command(QString("get eeprom %1").arg(i)),
                 QString("EEPROM %1 %2").arg(i).arg(int(img[size_t(i)])));
    // Outside the write set the unit keeps its own values.
    QCOMPARE(m_line->command("get eeprom 16"), QString("EEPROM 16 255"));
    QVERIFY(m_line->session().communicationSwitch());
}

// The unit keeps its 255 at 133 where the PC wrote 17. When the read-back brings that value intact it is
// shown; when its answer is lost or garbled the image still holds the PC's 17, which must not pass for it.
void TestEepromSim::stuckAddressIsNotOk_data()
{
    QTest::addColumn<Kind>("line");
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QString>("nok");
    for (const Kind kind : {Kind::InProcess, Kind::Pty}) {
        const QByteArray on = QByteArray(" on ") + test::UnitLine::name(kind);
        QTest::newRow("read back" + on) << kind << QStringList{} << "NOK KVB data 133 : 255 PC DATA : 017";
        QTest::newRow("answer lost" + on) << kind << QStringList{"--lose-eeprom", "133"}
                                          << "NOK KVB data 133 : --- PC DATA : 017";
        QTest::newRow("checksum garbled" + on) << kind << QStringList{"--garble-eeprom", "133"}
                                               << "NOK KVB data 133 : --- PC DATA : 017";
    }
}
void TestEepromSim::stuckAddressIsNotOk()
{
    QFETCH(QStringList, fault);
    QFETCH(QString, nok);
    QVERIFY(start(QStringList{"--stuck-address", "133"} + fault));
    m_line->session().state().units[1].eeprom = test::boosterImage();
    m_editor->EepromDataToProgramFieldsClick();
    auto task = m_editor->WriteAndCompareKVBRRPromClick();
    QVERIFY(finish(task));
    QCOMPARE(m_messages->lines.value(3), QString("EEPROM WRITE NOT OK"));
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Red);
    QCOMPARE(m_messages->lines.filter("NOK"), QStringList{nok});
}

void TestEepromSim::answeredWriteReturnsAtOnce()
{
    QVERIFY(start());
    LinkSession &link = m_line->session();
    std::optional<bool> result;
    const qint64 from = Clock::instance().nowMs();
    capture(link.WriteAndCheckTimeout(QStringLiteral("<PCU999MXC001ZWEE010005>")), result);
    QVERIFY(m_line->runUntil([&] { return result.has_value(); }, 7000));
    QCOMPARE(*result, true);
    // Sent once: the unit's "OK" came before the first resend was due.
    QCOMPARE(m_sent.size(), 1);
    QVERIFY2(Clock::instance().nowMs() - from < 500, qPrintable(QString::number(Clock::instance().nowMs() - from)));
    QCOMPARE(m_line->command("get eeprom 10"), QString("EEPROM 10 5"));
    QCOMPARE(m_line->received("WEE"), 1);
}

void TestEepromSim::unansweredWriteFails()
{
    QVERIFY(start());
    QCOMPARE(m_line->command("silent on"), QString("OK"));
    // Nothing will come back, so the program clock can play the seven seconds out at once: over the port
    // too, where a test clock takes over from here.
    std::unique_ptr<ManualClock> ownClock;
    std::unique_ptr<ScopedClock> scoped;
    ManualClock *clock = nullptr;
    if (auto *inProcess = dynamic_cast<test::InProcessUnitLine *>(m_line.get())) {
        clock = &inProcess->clock();
    } else {
        ownClock = std::make_unique<ManualClock>();
        scoped = std::make_unique<ScopedClock>(ownClock.get());
        clock = ownClock.get();
    }
    auto task = m_editor->WriteEEPromToKVBClick();
    QVERIFY(clock->advanceUntil([&] { return m_messages->lines.contains("Command FAILED ..."); }, 10000, 10));
    QCOMPARE(m_page->captionText(), QString("Command not completed"));
    QCOMPARE(m_page->captionColour(), FieldColour::Red);
    QVERIFY(clock->advanceUntil([&] { return task.isReady(); }, 3000, 10));
    QCOMPARE(m_page->captionText(), EepromEditor::restingCaption());
    QVERIFY(QTest::qWaitFor([&] { return m_line->received("WEE") == writtenIndices().size(); }, 3000));
    const QList<int> written = writtenIndices();
    QVERIFY(written.size() >= 20); // index 0 again every 300 ms
    QCOMPARE(written.count(0), written.size());
    QVERIFY(m_line->session().communicationSwitch());
    QCOMPARE(m_line->session().state().writeAckPending, 0);
}

QTEST_MAIN(TestEepromSim)
#include "tst_eepromsim.moc"
