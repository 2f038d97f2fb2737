// Serial numbers: both 16-digit forms, and that no number is handed out twice however close together the
// requests come (same 10 ms, 50 ms against 505 ms, several threads, a clock set back).

#include "common/Clock.h"
#include "production/core/SerialNumberSource.h"

#include <QSet>
#include <QTest>

#include <thread>
#include <vector>

using namespace vc;

namespace {

// The date is the same for every caller, so tests differ only in the time of day. Each argument
// must be in QTime's range: ms 1000 would give an invalid time, so a moment past 999 is built with
// addMSecs instead.
QDateTime at(int hour, int minute, int second, int ms)
{
    return QDateTime(QDate(2014, 10, 13), QTime(hour, minute, second, ms));
}

} // namespace

// The forms test calls the static text functions directly. The others put a ManualClock in place
// before they build a source, so time moves only through advance() and expected times can be exact
// to the millisecond.
class TestSerialNumberSource : public QObject
{
    Q_OBJECT

private slots:
    void forms_data();
    void forms();
    void followsTheProgramClock();
    void sameTimeGivesNextNumber_data();
    void sameTimeGivesNextNumber();
    void formsShareOneRecord();
    void burstStaysDistinctAndTrue();
    void clockSetBackRepeatsNothing();
    void threadsGetDistinctNumbers();
};

void TestSerialNumberSource::forms_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("production");
    QTest::addColumn<QString>("station");
    // Production is the full date and time plus two digits. Station is the line in two digits, the
    // date with a two-digit year, the time and two digits: 03 141013 162312 32.
    QTest::newRow("325 ms") << at(16, 23, 12, 325) << 3 << "2014101316231232" << "0314101316231232";
    QTest::newRow("5 ms") << at(16, 23, 12, 5) << 3 << "2014101316231205" << "0314101316231200";
    // The last two digits differ between the forms. Production takes the first two digits of the
    // unpadded millisecond count, so 50 and 505 both end in 50 and 5 ends in 05. Station takes
    // hundredths of a second, so 50 ends in 05 and 505 in 50.
    QTest::newRow("50 ms") << at(16, 23, 12, 50) << 3 << "2014101316231250" << "0314101316231205";
    QTest::newRow("505 ms") << at(16, 23, 12, 505) << 3 << "2014101316231250" << "0314101316231250";
    QTest::newRow("0 ms, midnight") << at(0, 0, 0, 0) << 0 << "2014101300000000" << "0014101300000000";
    QTest::newRow("999 ms, line 12") << at(23, 59, 59, 999) << 12 << "2014101323595999" << "1214101323595999";
}

void TestSerialNumberSource::forms()
{
    QFETCH(QDateTime, time);
    QFETCH(int, line);
    QFETCH(QString, production);
    QFETCH(QString, station);
    QCOMPARE(SerialNumberSource::productionText(time), production);
    QCOMPARE(SerialNumberSource::stationText(line, time), station);
}

void TestSerialNumberSource::followsTheProgramClock()
{
    ManualClock clock;
    ScopedClock scoped(&clock);
    clock.advance(1000); // an origin taken at some reading other than zero
    // The origin is tied to the clock's reading at construction, here 1000. The next 325 ms
    // therefore lead to 16:23:12.325, not 16:23:13.325.
    SerialNumberSource source(at(16, 23, 12, 0));
    clock.advance(325);
    const SerialNumber first = source.issue();
    QCOMPARE(first.text, QStringLiteral("2014101316231232"));
    QCOMPARE(first.time, at(16, 23, 12, 325));
    clock.advance(60 * 1000);
    QCOMPARE(source.issue().text, QStringLiteral("2014101316241232"));
    // The clock has not moved since the production number, yet the station number keeps this exact
    // time, because its text starts with 03 and is still free.
    QCOMPARE(source.issueStation(3).text, QStringLiteral("0314101316241232"));
}

void TestSerialNumberSource::sameTimeGivesNextNumber_data()
{
    QTest::addColumn<int>("firstMs");
    QTest::addColumn<int>("secondMs");
    QTest::addColumn<bool>("station");
    QTest::addColumn<int>("expectedSecondMs"); // the time the second number stands for
    // The expected time is the first millisecond, from the requested one on, whose text is free.
    // Here 325 to 329 all end in 32, so the second number stands for 330, ending in 33.
    QTest::newRow("production, same instant") << 325 << 325 << false << 330;
    QTest::newRow("production, same 10 ms") << 321 << 327 << false << 330;
    // 50 has used up the ending 50, which 505 to 509 share, so the first free one is 51 at 510. In
    // the row after next, 515 already ends in 51 and stays unchanged.
    QTest::newRow("production, 50 and 505 ms") << 50 << 505 << false << 510;
    QTest::newRow("production, 5 and 5 ms") << 5 << 5 << false << 6;
    QTest::newRow("production, later number free") << 50 << 515 << false << 515;
    QTest::newRow("station, same 10 ms") << 321 << 327 << true << 330;
    // 999 is the last hundredth of its second, so the number moves on to 16:23:13.000.
    QTest::newRow("station, same instant") << 999 << 999 << true << 1000;
}

void TestSerialNumberSource::sameTimeGivesNextNumber()
{
    QFETCH(int, firstMs);
    QFETCH(int, secondMs);
    QFETCH(bool, station);
    QFETCH(int, expectedSecondMs);
    ManualClock clock;
    ScopedClock scoped(&clock);
    SerialNumberSource source(at(16, 23, 12, 0));
    const auto issue = [&] { return station ? source.issueStation(3) : source.issue(); };
    const auto text = [&](const QDateTime &t) {
        return station ? SerialNumberSource::stationText(3, t) : SerialNumberSource::productionText(t);
    };

    clock.advance(firstMs);
    const SerialNumber first = issue();
    // The clock takes steps, not absolute times, so only the difference is added. This needs
    // secondMs to be at least firstMs in each row.
    clock.advance(secondMs - firstMs);
    const SerialNumber second = issue();

    QVERIFY2(first.text != second.text, qPrintable(first.text));
    QCOMPARE(second.time, at(16, 23, 12, 0).addMSecs(expectedSecondMs));
    // A number that was moved on must carry the moved time too, so that text and time still agree.
    QCOMPARE(second.text, text(second.time));
    QVERIFY(source.wasIssued(first.text));
    QVERIFY(source.wasIssued(second.text));
}

void TestSerialNumberSource::formsShareOneRecord()
{
    // Line 20 in this century writes the same digits as the production form of the same instant.
    ManualClock clock;
    ScopedClock scoped(&clock);
    SerialNumberSource source(at(16, 23, 12, 325));
    const SerialNumber production = source.issue();
    const SerialNumber station = source.issueStation(20);
    QCOMPARE(production.text, QStringLiteral("2014101316231232"));
    QVERIFY(station.text != production.text);
    QCOMPARE(station.text, SerialNumberSource::stationText(20, station.time));
}

void TestSerialNumberSource::burstStaysDistinctAndTrue()
{
    // More requests in one instant than a second has numbers: the source walks into the next second.
    ManualClock clock;
    ScopedClock scoped(&clock);
    SerialNumberSource source(at(16, 23, 12, 0));
    QSet<QString> seen;
    QDateTime last;
    // Production endings run from 00 to 99, so a second holds 100 numbers. 250 requests at
    // 16:23:12 fill that second and the next and run on into 16:23:14.
    for (int i = 0; i < 250; ++i) {
        const SerialNumber n = source.issue();
        QVERIFY2(!seen.contains(n.text), qPrintable(n.text));
        seen.insert(n.text);
        QCOMPARE(n.text.size(), 16);
        QCOMPARE(n.text, SerialNumberSource::productionText(n.time));
        // The first pass has no earlier time to compare with: last is still invalid then.
        QVERIFY(!last.isValid() || n.time > last);
        last = n.time;
    }
    QVERIFY(last.time().second() >= 13);
}

void TestSerialNumberSource::clockSetBackRepeatsNothing()
{
    ManualClock clock;
    ScopedClock scoped(&clock);
    SerialNumberSource source(at(16, 23, 12, 325));
    const QString before = source.issue().text;
    clock.advance(2000);
    source.setOrigin(at(16, 23, 12, 325)); // the wall clock was put back two seconds
    // The origin now puts the source back at 12.325. Numbers issued before setOrigin still count
    // as taken, so ending 32 is refused and 12.330 comes out.
    const SerialNumber again = source.issue();
    QVERIFY(again.text != before);
    QCOMPARE(again.time, at(16, 23, 12, 330));
}

void TestSerialNumberSource::threadsGetDistinctNumbers()
{
    ManualClock clock;
    ScopedClock scoped(&clock);
    SerialNumberSource source(at(16, 23, 12, 0));
    constexpr int kThreads = 4;
    constexpr int kEach = 150;
    // The outer vector has its full size before a thread starts, and each thread appends only to
    // its own inner vector, so the results need no lock.
    std::vector<std::vector<QString>> got(kThreads);
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is captured by value because the loop goes on changing it while the threads run.
            // Odd threads ask for station numbers and even ones for production, so two threads
            // compete within each form at one unmoving instant.
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i)
                    got[t].push_back(t % 2 ? source.issueStation(7).text : source.issue().text);
            });
        }
        // Joining must come before the vector of threads is destroyed, as a joinable std::thread
        // ends the program in its destructor. It also makes the lists complete before they are
        // read.
        for (auto &th : threads)
            th.join();
    }
    QSet<QString> all;
    for (const auto &list : got)
        for (const QString &s : list)
            all.insert(s);
    // The set drops duplicates, so it reaches 4 * 150 = 600 only if no text occurred twice.
    QCOMPARE(all.size(), kThreads * kEach);
}

// No widgets are involved, so a QCoreApplication is enough. The moc include below is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSerialNumberSource)
#include "tst_serialnumbersource.moc"
