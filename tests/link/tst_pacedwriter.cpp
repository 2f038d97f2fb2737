// The tool's direction of the line: order, pacing, and a writer that goes while it paces.

#include "common/Clock.h"
#include "link/PacedWriter.h"

#include <QTest>

#include <memory>

using namespace vc;

class TestPacedWriter : public QObject
{
    Q_OBJECT

    struct Record
    {
        QList<std::pair<qint64, QByteArray>> writes; // program time, bytes
        QList<QByteArray> written;
    };
    static std::unique_ptr<PacedWriter> writer(Record &r, const ManualClock &clock)
    {
        return std::make_unique<PacedWriter>([&](const QByteArray &b) { r.writes.append({clock.nowMs(), b}); },
                                             [&](const QByteArray &b) { r.written.append(b); });
    }

private Q_SLOTS:
    // A paced text goes a byte per 2 ms and holds back what was queued after it; unpaced texts go at once
    // and whole.
    void pacedTextHoldsBackTheNext()
    {
        ManualClock clock;
        ScopedClock scope(&clock);
        Record r;
        auto w = writer(r, clock);
        w->queue("<a>", false);
        w->queue("xyz", true);
        w->queue("<b>", false);
        QCOMPARE(r.written, (QList<QByteArray>{"<a>"}));
        QVERIFY(w->pacing());
        QCOMPARE(w->queued(), 1);

        clock.advance(5);
        QCOMPARE(r.written, (QList<QByteArray>{"<a>"}));
        clock.advance(1);
        QCOMPARE(r.written, (QList<QByteArray>{"<a>", "xyz", "<b>"}));
        QVERIFY(!w->pacing());
        const QList<std::pair<qint64, QByteArray>> expected{{0, "<a>"}, {0, "x"}, {2, "y"}, {4, "z"}, {6, "<b>"}};
        QCOMPARE(r.writes, expected);
    }

    // The writer goes (its line is deleted) in the middle of a paced text: the pacing ends with it and
    // nothing is written or reported afterwards.
    void writerGoneWhilePacing()
    {
        ManualClock clock;
        ScopedClock scope(&clock);
        Record r;
        auto w = writer(r, clock);
        w->queue("abcdef", true);
        w->queue("<late>", false);
        clock.advance(3);
        QCOMPARE(r.writes.size(), 2);
        w.reset();
        clock.advance(100);
        QCOMPARE(r.writes.size(), 2);
        QVERIFY(r.written.isEmpty());
        QCOMPARE(clock.pendingCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPacedWriter)
#include "tst_pacedwriter.moc"
