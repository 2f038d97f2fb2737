// The booster editor's transfers against the unit simulator over a real pseudo-terminal: what reaches
// the unit's EEPROM, what comes back, and what the verifier reports.
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "eeprom/EepromEditor.h"
#include "eeprom/KvbSettingsPage.h"
#include "eeprom/SettingsTable.h"
#include "link/LinkSession.h"
#include "support/BoosterLink.h"
#include "support/RecordingMessages.h"
#include "support/UnitSim.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vc;

namespace {

// Values every field of the booster page accepts, and something else everywhere else.
std::array<float, kEepromSize> boosterImage()
{
    std::array<float, kEepromSize> img{};
    for (int i = 0; i < kEepromSize; ++i)
        img[size_t(i)] = float((i * 7) % 200);
    for (int i = 8; i <= 15; ++i)
        img[size_t(i)] = float(30 + i);
    for (int i = 132; i <= 138; ++i)
        img[size_t(i)] = float(i - 116);
    img[6] = 3;
    img[98] = 4;
    img[74] = 15;
    img[78] = 10;
    img[84] = 15;
    img[99] = 30;
    img[100] = 60;
    img[101] = 70;
    img[102] = 80;
    img[103] = 92;
    img[104] = 100;
    img[139] = 1;
    img[140] = 0;
    return img;
}

} // namespace

class TestEepromSim : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void bulkReadFillsTheFields();
    void writeAndCompareSendsTheWriteSet();
    void stuckAddressIsNotOk();
    void unansweredWriteFails();

private:
    bool start(const QStringList &simArgs);
    template<typename T>
    bool finish(QCoro::Task<T> &task, int timeoutMs = 90000)
    {
        return QTest::qWaitFor([&] { return task.isReady(); }, timeoutMs);
    }
    QList<int> writtenIndices() const;

    QTemporaryDir m_dir;
    std::unique_ptr<test::UnitSim> m_sim;
    std::unique_ptr<LinkSession> m_link;
    std::unique_ptr<KvbSettingsPage> m_page;
    std::unique_ptr<test::RecordingMessages> m_messages;
    std::unique_ptr<EepromEditor> m_editor;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    QStringList m_sent;
};

bool TestEepromSim::start(const QStringList &simArgs)
{
    m_dialogs = std::make_unique<ScriptedDialogs>();
    Dialogs::install(m_dialogs.get());
    m_sim = std::make_unique<test::UnitSim>(QStringList{"--baud", "0", "--uid-broadcast", "0", "--device-type", "9",
                                                        "--mode-switch", "8"}
                                            + simArgs);
    if (!m_sim->isRunning()) {
        qWarning() << m_sim->errorString();
        return false;
    }
    m_link = std::make_unique<LinkSession>();
    m_link->setOperatingMode(20);
    connect(&m_link->serial(), &SerialComTread::comMemoLine, this, [this](const QString &l) { m_sent << l; });
    if (!m_link->serial().OpenPort(m_sim->portPath(), QStringLiteral("38400,N,8,1")))
        return false;
    test::prepareBoosterLink(m_link->state());
    m_page = std::make_unique<KvbSettingsPage>();
    m_messages = std::make_unique<test::RecordingMessages>();
    m_editor = std::make_unique<EepromEditor>(*m_link);
    m_editor->attach(m_page.get(), nullptr);
    m_editor->setMessages(m_messages.get());
    return true;
}

void TestEepromSim::cleanup()
{
    m_editor.reset();
    m_page.reset();
    m_messages.reset();
    m_link.reset();
    m_sim.reset();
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
    const auto img = boosterImage();
    const QString table = m_dir.filePath("start.dbi");
    QVERIFY(saveSettingsTable(table, img));
    QVERIFY(start({"--eeprom", table}));

    auto task = m_editor->btnReadEEPromSettingsPCSClick();
    QVERIFY(finish(task));
    QVERIFY2(m_messages->lines.isEmpty() || !m_messages->shown, qPrintable(m_messages->lines.join('|')));
    const DeviceState &s = m_link->state();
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
    QVERIFY(start({}));
    m_link->state().units[1].eeprom = boosterImage();
    m_editor->EepromDataToProgramFieldsClick();
    QVERIFY(m_sim->resetStats());

    auto task = m_editor->WriteAndCompareKVBRRPromClick();
    QVERIFY(finish(task));
    QCOMPARE(writtenIndices(), test::kBoosterWriteSet);
    QCOMPARE(m_sim->received("WEE"), 36);
    QCOMPARE(m_sim->received("PEE"), 1);
    QCOMPARE(m_messages->lines.value(3), QString("EEPROM WRITE OK"));
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Lime);
    QCOMPARE(m_messages->lines.filter(QRegularExpression("^OK  KVB data ")).size(), 36);
    const auto img = boosterImage();
    for (int i : {0, 6, 84, 105, 132, 139})
        QCOMPARE(m_sim->command(QString("get eeprom %1").arg(i)),
                 QString("EEPROM %1 %2").arg(i).arg(int(img[size_t(i)])));
    // Outside the write set the unit keeps its own values.
    QCOMPARE(m_sim->command("get eeprom 16"), QString("EEPROM 16 255"));
    QVERIFY(m_link->communicationSwitch());
}

void TestEepromSim::stuckAddressIsNotOk()
{
    QVERIFY(start({"--stuck-address", "133"}));
    m_link->state().units[1].eeprom = boosterImage();
    m_editor->EepromDataToProgramFieldsClick();
    auto task = m_editor->WriteAndCompareKVBRRPromClick();
    QVERIFY(finish(task));
    QCOMPARE(m_messages->lines.value(3), QString("EEPROM WRITE NOT OK"));
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Red);
    QCOMPARE(m_messages->lines.filter("NOK"), QStringList{"NOK KVB data 133 : 255 PC DATA : 017"});
}

void TestEepromSim::unansweredWriteFails()
{
    QVERIFY(start({}));
    QCOMPARE(m_sim->command("silent on"), QString("OK"));
    // Nothing will come back, so the program clock can play the seven seconds out at once.
    ManualClock clock;
    ScopedClock scoped(&clock);
    auto task = m_editor->WriteEEPromToKVBClick();
    QVERIFY(clock.advanceUntil([&] { return m_messages->lines.contains("Command FAILED ..."); }, 10000, 10));
    QCOMPARE(m_page->captionText(), QString("Command not completed"));
    QCOMPARE(m_page->captionColour(), FieldColour::Red);
    QVERIFY(clock.advanceUntil([&] { return task.isReady(); }, 3000, 10));
    QCOMPARE(m_page->captionText(), EepromEditor::restingCaption());
    QVERIFY(QTest::qWaitFor([&] { return m_sim->received("WEE") == writtenIndices().size(); }, 3000));
    const QList<int> written = writtenIndices();
    QVERIFY(written.size() >= 20); // index 0 again every 300 ms
    QCOMPARE(written.count(0), written.size());
    QVERIFY(m_link->communicationSwitch());
    QCOMPARE(m_link->state().writeAckPending, 0);
}

QTEST_MAIN(TestEepromSim)
#include "tst_eepromsim.moc"
