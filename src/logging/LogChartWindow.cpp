/*
 * Reads a log file on a pool thread and shows it as a chart. open() empties the window and starts
 * a job whose promise m_watcher follows; the watcher's finished signal brings the table back to
 * the window's thread, where showTable() keeps it in m_table and gives the chart a pointer to its
 * samples. Stopping sets a flag shared with the job and cancels the future, and the job looks at
 * both whenever readLogTable() reports progress.
 */
#include "logging/LogChartWindow.h"

#include "charts/TrendChart.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

namespace vc {

// Compared exactly, case included, with the column names of the file, which are the object names
// without "dsp".
const QStringList LogChartWindow::kFirstShown{
    QStringLiteral("WaterInletTemp"),      QStringLiteral("AverageWaterInletTemp"),
    QStringLiteral("RoomTemp"),            QStringLiteral("AverageRoomTemp"),
    QStringLiteral("fHeatingSetpointTemperature"), QStringLiteral("nActualFanspeedForDisplay"),
    QStringLiteral("CurrentControlPanelLevel")};

LogChartWindow::LogChartWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("LogChartWindow"));
    setWindowTitle(QStringLiteral("Log chart"));
    resize(1100, 650);
    m_chart = new trend::TrendChart(this);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("LogChartMessage"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("LogChartProgress"));
    m_progress->setRange(0, 1000);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("LogChartCancel"));
    auto *reading = new QHBoxLayout;
    reading->addWidget(m_progress, 1);
    reading->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addLayout(reading);
    layout->addWidget(m_chart, 1);
    m_progress->hide();
    m_cancel->hide();
    m_message->hide();

    connect(m_cancel, &QPushButton::clicked, this, &LogChartWindow::cancel);
    connect(&m_watcher, &QFutureWatcherBase::progressValueChanged, m_progress, &QProgressBar::setValue);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        m_progress->hide();
        m_cancel->hide();
        // A stopped job finishes without adding a result, so the count has to be checked before
        // result() is called.
        if (m_watcher.isCanceled() || m_watcher.future().resultCount() == 0) {
            m_message->setText(QStringLiteral("Reading %1 was cancelled.").arg(QFileInfo(m_path).fileName()));
            m_message->show();
            Q_EMIT loaded(false);
            return;
        }
        // result() copies just the shared pointer. The move then empties the table the future
        // still holds, so it can be taken once per reading.
        showTable(std::move(*m_watcher.result()));
    });
}

LogChartWindow::~LogChartWindow()
{
    // The worker reads into its own table; it only has to hear that nobody waits for it any more.
    stopReading();
    m_watcher.waitForFinished();
}

void LogChartWindow::stopReading()
{
    // Null until the first open().
    if (m_stop)
        m_stop->store(true);
    if (m_watcher.isRunning())
        m_watcher.cancel();
}

void LogChartWindow::open(const QString &path)
{
    stopReading();
    m_watcher.waitForFinished();
    m_path = path;
    m_table = LogTable();
    // showTable() gave the chart the address of m_table.samples; null takes the old series away
    // while the new file is read.
    m_chart->setSamples(nullptr, {}, {});
    m_chart->setNote(QString());
    m_chart->setTitle(QFileInfo(path).fileName());
    setWindowTitle(QStringLiteral("Log chart - %1").arg(QDir::toNativeSeparators(path)));
    m_message->hide();
    m_progress->setValue(0);
    m_progress->show();
    m_cancel->show();

    // A fresh flag for each reading: the job holds its own copy of the pointer, so a stop meant
    // for an earlier reading cannot end this one.
    m_stop = std::make_shared<std::atomic_bool>(false);
    // The pool takes copyable jobs only; the promise itself moves.
    auto promise = std::make_shared<QPromise<std::shared_ptr<LogTable>>>();
    // Running from here on, not only once the pool gets to it: Cancel and isReading() hold at once.
    promise->start();
    promise->setProgressRange(0, 1000);
    m_watcher.setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, stop = m_stop, path] {
        LogTable table = readLogTable(path, [&](qint64 done, qint64 total) {
            // Thousandths, matching the range of the promise and of the bar: 3 MB of 12 MB gives
            // 250. Multiplying first matters, as done / total in whole numbers would stay 0 until
            // the end.
            promise->setProgressValue(total > 0 ? int(done * 1000 / total) : 0);
            return !stop->load() && !promise->isCanceled();
        });
        // A table with an error text is still a result, so that showTable() can show the reason;
        // only a cancelled one is held back.
        if (!table.cancelled)
            promise->addResult(std::make_shared<LogTable>(std::move(table)));
        promise->finish();
    });
}

void LogChartWindow::cancel()
{
    stopReading();
}

void LogChartWindow::showTable(LogTable table)
{
    m_table = std::move(table);
    if (!m_table.error.isEmpty()) {
        m_message->setText(m_table.error);
        m_message->show();
        Q_EMIT loaded(false);
        return;
    }
    // Runs parallel to m_table.columns, one entry per column in the same order.
    QList<bool> shown;
    bool any = false;
    for (const trend::Column &c : std::as_const(m_table.columns)) {
        shown.append(kFirstShown.contains(c.name));
        any = any || shown.last();
    }
    // A file of other columns shows its first three.
    for (qsizetype i = 0; !any && i < shown.size() && i < 3; ++i)
        shown[i] = true;
    // Points at the member, whose address stays the same when a later table is moved into it.
    const LogTable *read = &m_table;
    m_chart->setTimeText([read](qint64 ms) { return read->timeText(ms); });
    // Lines further apart than three of the usual steps are a pause in the logging, not a line to draw.
    m_chart->setMaxStepMs(3 * trend::typicalStepMs(m_table.samples));
    m_chart->setTimeFormat(QStringLiteral("hh:mm"));
    m_chart->setSamples(&m_table.samples, m_table.columns, shown);
    QString note = m_table.skippedNote();
    // A readable file without lines still counts as loaded. Both texts go in through one arg()
    // call, so a "%2" in the file name is not taken for a place marker; trimmed() drops the blank
    // left by an empty note.
    if (m_table.lines == 0)
        note = QStringLiteral("%1 holds no lines to draw. %2").arg(QFileInfo(m_path).fileName(), note).trimmed();
    m_chart->setNote(note);
    Q_EMIT loaded(true);
}

} // namespace vc
