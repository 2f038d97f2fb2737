// A log file as a chart: reading the file back (times, the columns that hold numbers, the lines skipped
// and why a file is refused), and the window that reads it on a worker with progress and Cancel.

#include "charts/TrendChart.h"
#include "common/FileListBox.h"
#include "logging/LogChartWindow.h"
#include "logging/LogLineWriter.h"
#include "logging/LogTable.h"
#include "logging/LogfilesPage.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace vc;

namespace {

// A few columns of the real layout, one of them text (the UID).
LogFields fields(double water, double room, int fan, const QString &uid = QStringLiteral("00A1B2C3D4E5F607"))
{
    // The "dsp" in front of a name does not reach the chart: "dspWaterInletTemp" reads back as
    // WaterInletTemp and "dspn48HourCounter" as n48HourCounter. Temperatures get one decimal, so
    // 43 is written as 43.0.
    return {{"dspWaterInletTemp", QString::number(water, 'f', 1)},
            {"dspRoomTemp", QString::number(room, 'f', 1)},
            {"dspnActualFanspeedForDisplay", QString::number(fan)},
            {"dspUID", uid},
            {"dspn48HourCounter", QStringLiteral("17")}};
}

// Built in local time; the writer puts only its date and clock digits in the file.
QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2024, 3, 5), QTime(h, m, s));
}

// The table holds the clock digits of a file as if they were UTC, so a line written with at(0, 0,
// 30) must read back as ms(0, 0, 30) whatever the time zone of the machine.
qint64 ms(int h, int m, int s)
{
    return QDateTime(QDate(2024, 3, 5), QTime(h, m, s), Qt::UTC).toMSecsSinceEpoch();
}

// Line i carries water 40 + i, fan speed 10 * i and a time 10 * i seconds after the first, so a
// row number tells its values: row 3 is 43.0, 30 and 00:00:30. A long log runs past midnight, and
// the date in its lines moves on with it.
QByteArray liveLog(int lines, int fromSecond = 0)
{
    QByteArray text = LogLineWriter::headerLine(fields(0, 0, 0));
    for (int i = 0; i < lines; ++i)
        text += LogLineWriter::liveLine(fields(40 + i, 20.5, 10 * i), at(0, 0, 0).addSecs(fromSecond + 10 * i));
    return text;
}

// An empty path tells of a failed or short write. The QFile closes on return, so a reader that
// opens the path next finds all the bytes.
QString write(QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return QString();
    return path;
}

} // namespace

// Each test keeps its logs in a QTemporaryDir of its own, so file names may repeat between tests
// without one seeing the data of another.
class TestLogChart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsBackWhatTheWriterWrote()
    {
        QTemporaryDir dir;
        const QString path = write(dir, "live.xls", liveLog(4));
        const LogTable t = readLogTable(path);
        QVERIFY2(t.ok(), qPrintable(t.error));
        QCOMPARE(t.lines, qint64(4));
        QCOMPARE(t.badLines, qint64(0));
        QVERIFY(t.skippedNote().isEmpty());
        QVERIFY(!t.dayNumbers);
        // The UID is text: no series.
        QStringList names;
        // The columns are only those that became a series, so an index here is not the place in
        // the file: the counter is the fifth field but series 3, because the UID before it is left
        // out.
        for (const auto &c : t.columns)
            names << c.name;
        QCOMPARE(names, QStringList({"WaterInletTemp", "RoomTemp", "nActualFanspeedForDisplay", "n48HourCounter"}));
        QCOMPARE(int(t.columns[0].axis), int(trend::Axis::Temperature));
        QCOMPARE(int(t.columns[2].axis), int(trend::Axis::Percent));
        QCOMPARE(t.samples.size(), qsizetype(4));
        QCOMPARE(t.samples.timeMs(0), ms(0, 0, 0));
        QCOMPARE(t.samples.timeMs(3), ms(0, 0, 30));
        // The row comes first, then the series: row 3 has water 40 + 3.
        QCOMPARE(t.samples.value(3, 0), 43.0f);
        QCOMPARE(t.samples.value(2, 1), 20.5f);
        QCOMPARE(t.samples.value(3, 2), 30.0f);
        QCOMPARE(t.timeText(ms(0, 0, 30)), QStringLiteral("2024/03/05 00:00:30"));
    }

    void readsAReplaysDayLines()
    {
        QTemporaryDir dir;
        LogLineWriter writer(dir.path());
        ReplayClock clock;
        // The clock starts at 00:00:00 and moves on before each line, so the three lines carry
        // 00:00:10, 00:00:20 and 00:00:30, and row 2 has water 30 + 2.
        clock.start(7);
        for (int i = 0; i < 3; ++i) {
            clock.advance();
            QVERIFY(writer.writeReplay(fields(30 + i, 20, 50), clock).ok);
        }
        const LogTable t = readLogTable(dir.filePath(LogLineWriter::replayFileName(7)));
        QVERIFY2(t.ok(), qPrintable(t.error));
        QVERIFY(t.dayNumbers);
        QCOMPARE(t.lines, qint64(3));
        QCOMPARE(t.timeText(t.samples.timeMs(2)), QStringLiteral("Day_007 00:00:30"));
        QCOMPARE(t.samples.value(2, 0), 32.0f);
    }

    void skipsAndCountsBadLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("good");
        QTest::addColumn<qint64>("bad");
        // These three lines end at 00:00:20 and the one added after them is at 00:01:00, so it is
        // in time order by itself and only the damage a row makes can cost a line.
        const QByteArray ok = liveLog(3);
        const QByteArray next = LogLineWriter::liveLine(fields(50, 21, 70), at(0, 1, 0));
        QTest::newRow("clean") << ok + next << qint64(4) << qint64(0);
        // Half of the 55 bytes is 27, which ends inside the second temperature. The rest has no
        // CR, yet it counts as one bad line.
        QTest::newRow("the last line cut short") << ok + next.left(next.size() / 2) << qint64(3) << qint64(1);
        // The 20 bytes taken off are the end of the third line, the 17 and all of the UID but its
        // "00", so that line lacks a column. The CR put in ends it there, and the next line is
        // read whole.
        QTest::newRow("a line cut in the middle") << ok.left(ok.size() - 20) + "\r" + next << qint64(3) << qint64(1);
        // The CR is taken off first, so the extra cell joins the same line instead of starting a
        // new one.
        QTest::newRow("a column too many") << ok + next.chopped(1) + "5\t\r" << qint64(3) << qint64(1);
        QTest::newRow("garbage") << ok + QByteArray("\x01\x02\xff garbage\t\tx\r") + next << qint64(4) << qint64(1);
        QByteArray badDate = next;
        badDate.replace("2024/03/05", "2024/13/05");
        QTest::newRow("a date that is none") << ok + badDate << qint64(3) << qint64(1);
        QByteArray badTime = next;
        badTime.replace("00:01:00", "00:61:00");
        QTest::newRow("a time that is none") << ok + badTime << qint64(3) << qint64(1);
        // This line at 00:00:05 comes after one at 00:00:20 and is dropped; the one at 00:01:00
        // behind it is taken again.
        const QByteArray early = LogLineWriter::liveLine(fields(1, 1, 1), at(0, 0, 5));
        QTest::newRow("a line before the one above") << ok + early + next << qint64(4) << qint64(1);
        QByteArray day = next;
        // The columns stay intact; the line is skipped because a file that began with dates does
        // not take day numbers.
        day.replace("2024/03/05", "Day_001");
        QTest::newRow("a replay line in a live file") << ok + day << qint64(3) << qint64(1);
        // Other line ends than the writer's CR are read as well.
        QByteArray crlf = ok + next;
        // The pair has to pass as one line end, so no empty lines may turn up in the bad count.
        crlf.replace('\r', "\r\n");
        QTest::newRow("CR LF line ends") << crlf << qint64(4) << qint64(0);
        QByteArray lf = ok + next;
        lf.replace('\r', '\n');
        QTest::newRow("LF line ends") << lf << qint64(4) << qint64(0);
    }

    void skipsAndCountsBadLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, good);
        QFETCH(qint64, bad);
        QTemporaryDir dir;
        const LogTable t = readLogTable(write(dir, "log.xls", text));
        QVERIFY2(t.ok(), qPrintable(t.error));
        QCOMPARE(t.lines, good);
        QCOMPARE(t.badLines, bad);
        QCOMPARE(t.samples.size(), qsizetype(good));
        // The total in the note is the data lines, good and bad, without the header.
        if (bad > 0)
            QCOMPARE(t.skippedNote(), QStringLiteral("%1 of %2 lines skipped (cut short, wrong number of columns, "
                                                     "unreadable date or time, or out of time order).")
                                          .arg(bad)
                                          .arg(good + bad));
    }

    void aCellWithoutANumberIsAGap()
    {
        QTemporaryDir dir;
        QByteArray text = LogLineWriter::headerLine(fields(0, 0, 0));
        for (int i = 0; i < 3; ++i) {
            LogFields f = fields(40, 20, 30);
            // A text in the water cell makes neither the line bad nor the column a text column, as
            // its other two cells are numbers.
            if (i == 1)
                f[0].second = QStringLiteral("?");
            text += LogLineWriter::liveLine(f, at(1, 0, 10 * i));
        }
        const LogTable t = readLogTable(write(dir, "log.xls", text));
        QCOMPARE(t.lines, qint64(3));
        QCOMPARE(t.badLines, qint64(0));
        QVERIFY(std::isnan(t.samples.value(1, 0)));
        QCOMPARE(t.samples.value(1, 1), 20.0f);
        // The curve is not joined across the gap: the samples at 01:00:00 and 01:00:20 come back
        // in two segments.
        QCOMPARE(trend::thin(t.samples, 0, t.samples.timeMs(0), t.samples.timeMs(2), 100, 0).segments.size(),
                 qsizetype(2));
    }

    void refusesWhatIsNoLogFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a capture of a remote logger") << QByteArray("12:00:00 listing\r\n<00999PCU001INF001045.5123>\r\n");
        QTest::newRow("comma-separated") << QByteArray("Date,Time,WaterInletTemp\r\n2024/03/05,00:00:00,40\r\n");
        // No CR or LF ends a first line here, so the refusal cannot depend on finding one.
        QTest::newRow("binary without line ends") << QByteArray(200 * 1024, '\0');
        // Date and Time alone are not enough; a header has to name at least one column.
        QTest::newRow("a header without columns") << QByteArray("Date\tTime\t\t\r");
    }

    void refusesWhatIsNoLogFile()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const LogTable t = readLogTable(write(dir, "notes.xls", text));
        QVERIFY(!t.ok());
        QCOMPARE(t.error, QStringLiteral("notes.xls is not a log file: its first line is not a log file's header "
                                         "(\"Date\", \"Time\" and the column names, separated by TABs)."));
    }

    void stopsWhenAskedAtAProgressReport()
    {
        QTemporaryDir dir;
        // Over 1 MB of lines, so that a progress report falls well before the end of the file.
        const QString path = write(dir, "log.xls", liveLog(20000));
        int reports = 0;
        qint64 last = 0;
        // Returning false ends the reading. The callback lets the first half of the bytes pass and
        // says stop at the first report from there on; a last position short of the file size
        // shows that the end was not reached.
        const LogTable t = readLogTable(path, [&](qint64 done, qint64 total) {
            ++reports;
            last = done;
            return done < total / 2;
        });
        QVERIFY(t.cancelled);
        QVERIFY(!t.ok());
        QVERIFY(reports >= 1);
        QVERIFY(last < QFileInfo(path).size());
    }

    void theWindowReadsOnAWorkerAndShowsTheChart()
    {
        QTemporaryDir dir;
        QByteArray text = liveLog(600);
        // One more data line with too few columns: 600 good ones and this one make the 601 in the
        // note.
        text += "cut\t\r";
        QVERIFY(!write(dir, "2024_03_05_Velocon_Logdata.xls", text).isEmpty());
        LogfilesPage page([] { return LogFields(); }, [] { return LogFields(); });
        page.setLogFolder(dir.path());
        QVERIFY(page.LogFileListBox->selectFile(QStringLiteral("2024_03_05_Velocon_Logdata.xls")));
        page.btnChartLogfile->click();
        LogChartWindow *window = page.chartWindow();
        QVERIFY(window);
        QSignalSpy loaded(window, &LogChartWindow::loaded);
        // The wait sees only signals that come while it runs; the second check accepts a load that
        // had ended before it.
        QVERIFY(loaded.wait(10000) || !loaded.isEmpty());
        QCOMPARE(loaded.first().first().toBool(), true);
        QVERIFY(window->progress()->isHidden());
        QCOMPARE(window->table().lines, qint64(600));
        trend::TrendChart *chart = window->chart();
        QCOMPARE(chart->note(), QStringLiteral("1 of 601 lines skipped (cut short, wrong number of columns, "
                                               "unreadable date or time, or out of time order)."));
        // The temperatures and the fan speed are on, the counter is there to switch on.
        QVERIFY(chart->isSeriesShown(0));
        QVERIFY(chart->isSeriesShown(2));
        QVERIFY(!chart->isSeriesShown(3));
        QCOMPARE(chart->seriesList()->count(), 4);
        // 00:00:25 lies midway between the samples at 00:00:20 (42) and 00:00:30 (43), and the
        // earlier one is shown.
        QVERIFY(chart->valuesAt(ms(0, 0, 25)).startsWith(QStringLiteral("2024/03/05 00:00:25   WaterInletTemp 42 °C")));

        // A double click opens another file in the same window; a file that is none says so.
        QVERIFY(!write(dir, "notes.xls", "hello\r\n").isEmpty());
        // The list was filled before notes.xls was written, so it has to be read again before the
        // file can be selected.
        page.LogFileListBox->refresh();
        QVERIFY(page.LogFileListBox->selectFile(QStringLiteral("notes.xls")));
        Q_EMIT page.LogFileListBox->itemDoubleClicked(page.LogFileListBox->currentItem());
        // The window is the same one, so the spy keeps counting and its last entry is the result
        // of the second file.
        QCOMPARE(page.chartWindow(), window);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.last().first().toBool(), false);
        QVERIFY(window->message()->text().startsWith(QStringLiteral("notes.xls is not a log file")));
    }

    void cancelEndsTheReading()
    {
        QTemporaryDir dir;
        // Large enough that the reading is still going when Cancel comes.
        const QString path = dir.filePath("big.xls");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // One line at 00:00:00, then 20 blocks of 20000 equal lines of 55 bytes: about 22 MB.
            // The inner scope closes the file before the window opens it.
            f.write(liveLog(1));
            const QByteArray line = LogLineWriter::liveLine(fields(40, 20, 30), at(0, 0, 10));
            QByteArray block;
            for (int i = 0; i < 20000; ++i)
                block += line;
            for (int i = 0; i < 20; ++i)
                f.write(block);
        }
        LogChartWindow window;
        QSignalSpy loaded(&window, &LogChartWindow::loaded);
        window.open(path);
        // The call to open() returns while the worker is still reading, which is what leaves room
        // for Cancel.
        QVERIFY(window.isReading());
        window.cancelButton()->click();
        QVERIFY(loaded.wait(10000) || !loaded.isEmpty());
        QCOMPARE(loaded.first().first().toBool(), false);
        QCOMPARE(window.message()->text(), QStringLiteral("Reading big.xls was cancelled."));
        // Lines read before Cancel are not kept; the table stays empty.
        QCOMPARE(window.table().lines, qint64(0));
    }
};

QTEST_MAIN(TestLogChart)
#include "tst_logchart.moc"
