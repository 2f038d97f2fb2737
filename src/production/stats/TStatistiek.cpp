/*
 * Lets the user filter the record files of a folder, count them on a pool thread, and read the
 * results beside the buttons. A button sets the filter where its count needs one, then startCount
 * copies the listed names, hands them to the pool and watches the future; showCount writes the
 * tally into the labels that m_target names. Each count has its own cancel flag, and the watcher
 * follows just the newest future, so a stopped count can run out by itself without touching the
 * window. Labels are written on the window thread alone.
 */
#include "TStatistiek.h"

#include "DashboardPage.h"

#include "common/FileListBox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

namespace vc::stats {

namespace {

// The position in kFilters is the combo box index, so the order must match the Filter enum:
// DvRecords is 1 and picks "*DV*.TXT".
struct FilterItem
{
    const char *caption;
    const char *mask;
};
// The list matches without regard to case, so "*DV*.TXT" lists the ".txt" records.
constexpr FilterItem kFilters[] = {
    {"All files (*.*)", "*"},
    {"Duvan", "*DV*.TXT"},
    {"Solen", "*SO*.TXT"},
    {"FAILS", "*FAIL*.TXT"},
};

// Shows "0" until a result is written; the text can be selected for copying.
QLabel *resultText(QWidget *parent, const char *name)
{
    auto *label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(130);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton *button(QWidget *parent, const char *name)
{
    auto *b = new QPushButton(QLatin1String(name), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TStatistiek::TStatistiek(const QString &folder, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Statistiek"));
    setWindowTitle(QStringLiteral("Statistiek"));

    m_list = new FileListBox(this);
    m_list->setObjectName(QStringLiteral("FileListBox1"));
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("FilterComboBox1"));
    for (const FilterItem &f : kFilters)
        m_filter->addItem(QLatin1String(f.caption), QLatin1String(f.mask));
    connect(m_filter, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_list->setMask(m_filter->itemData(i).toString()); });
    // The signal was connected after the items were added, so the first item's mask has to be set
    // by hand.
    m_list->setMask(m_filter->itemData(0).toString());

    m_time = resultText(this, "StaticText5");
    m_duvan = resultText(this, "StaticText2");
    m_solen = resultText(this, "StaticText3");
    m_fails = resultText(this, "StaticText7");
    m_pass = resultText(this, "StaticText9");
    m_fail = resultText(this, "StaticText10");
    for (QLabel *l : {m_time, m_duvan, m_solen})
        l->setToolTip(tr("Average test time of the passed products; \"%1\" when none passed")
                          .arg(QLatin1String(noAverageText)));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("PASS"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("FAIL"), this), 0, 3);
    auto *b1 = button(this, "BitBtn1");
    auto *b2 = button(this, "BitBtn2");
    auto *b3 = button(this, "BitBtn3");
    auto *b4 = button(this, "BitBtn4");
    const struct
    {
        const char *caption;
        QPushButton *button;
        QLabel *result;
    } rows[] = {{"Tijd", b1, m_time}, {"Duvan", b2, m_duvan}, {"Solen", b3, m_solen}, {"Fails", b4, m_fails}};
    // Row 0 holds the PASS and FAIL headings, so the result rows run from 1 to 4.
    int r = 1;
    for (const auto &row : rows) {
        grid->addWidget(new QLabel(QLatin1String(row.caption), this), r, 0);
        grid->addWidget(row.result, r, 1);
        grid->addWidget(row.button, r, 4);
        ++r;
    }
    // These two stand in the "Duvan" row, because showCount fills them for that count alone.
    grid->addWidget(m_pass, 2, 2);
    grid->addWidget(m_fail, 2, 3);
    connect(b1, &QPushButton::clicked, this, &TStatistiek::BitBtn1Click);
    connect(b2, &QPushButton::clicked, this, &TStatistiek::BitBtn2Click);
    connect(b3, &QPushButton::clicked, this, &TStatistiek::BitBtn3Click);
    connect(b4, &QPushButton::clicked, this, &TStatistiek::BitBtn4Click);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("CountProgress"));
    m_stop = new QPushButton(tr("Stop"), this);
    m_stop->setObjectName(QStringLiteral("CountStop"));
    connect(m_stop, &QPushButton::clicked, this, &TStatistiek::stopCounting);
    auto *busy = new QHBoxLayout;
    busy->addWidget(m_progress, 1);
    busy->addWidget(m_stop);
    m_progress->hide();
    m_stop->hide();

    // The record files as they always were on the first page; the yield dashboard beside them.
    auto *records = new QWidget(this);
    records->setObjectName(QStringLiteral("RecordsPage"));
    auto *layout = new QVBoxLayout(records);
    layout->addWidget(m_filter);
    layout->addWidget(m_list, 1);
    layout->addLayout(grid);
    layout->addLayout(busy);

    // Made without a parent: the scroll area takes ownership in setWidget, and the tab widget then
    // takes the scroll area.
    m_dashboard = new DashboardPage;
    m_dashboard->setMinimumSize(980, 700);
    // The dashboard needs more room than the record page: it scrolls in a small window instead of
    // making the window larger for both.
    auto *dashboardArea = new QScrollArea;
    dashboardArea->setFrameShape(QFrame::NoFrame);
    dashboardArea->setWidgetResizable(true);
    dashboardArea->setWidget(m_dashboard);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("StatistiekPages"));
    m_pages->addTab(records, tr("Record files"));
    m_pages->addTab(dashboardArea, tr("Dashboard"));
    // The wall board shows today's figures on a screen beside the line; it is opened from here.
    auto *wallBoard = new QPushButton(tr("Wall board"), m_pages);
    wallBoard->setObjectName(QStringLiteral("WallBoardButton"));
    wallBoard->setToolTip(tr("Today's figures per line, full screen, for a screen beside the line"));
    connect(wallBoard, &QPushButton::clicked, this, &TStatistiek::wallBoardRequested);
    m_pages->setCornerWidget(wallBoard, Qt::TopRightCorner);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);

    // The watcher lives on the window thread, so progress and the end of a count arrive there
    // although the worker reports them from the pool.
    connect(&m_count, &QFutureWatcher<Tally>::progressValueChanged, m_progress, &QProgressBar::setValue);
    connect(&m_count, &QFutureWatcher<Tally>::finished, this, &TStatistiek::showCount);

    // Records arrive while the window is open; a burst of them refreshes the list once.
    m_refresh = new QTimer(this);
    // Each folder change starts the 300 ms afresh: changes at 0 and 200 ms give one refresh, at
    // 500 ms.
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(300);
    connect(m_refresh, &QTimer::timeout, m_list, &FileListBox::refresh);
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_refresh, qOverload<>(&QTimer::start));
    setFolder(folder);
}

TStatistiek::~TStatistiek()
{
    // The worker holds only copies and the shared flag; it notices within one file.
    if (m_cancel)
        m_cancel->store(true);
}

void TStatistiek::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    Q_EMIT closed();
}

DashboardPage *TStatistiek::dashboard() const { return m_dashboard; }

// Index 1 relies on the dashboard being the second tab added in the constructor.
void TStatistiek::showDashboard() { m_pages->setCurrentIndex(1); }

QString TStatistiek::folder() const { return m_list->directory(); }

void TStatistiek::setFolder(const QString &folder)
{
    // A QDir made from an empty path stands for the current folder, so an empty list folder is
    // ruled out before the two are compared.
    if (!m_list->directory().isEmpty() && QDir(m_list->directory()) == QDir(folder))
        return;
    // The running count belongs to the folder being left, so its result must not appear beside the
    // new list.
    stopCounting();
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    m_list->setDirectory(folder);
    // A network folder that is not there now is listed empty; it is not watched until it is set again.
    if (QDir(folder).exists())
        m_watcher->addPath(folder);
}

bool TStatistiek::isCounting() const { return m_count.isRunning(); }

// Setting an index that is already current emits no signal, so the mask is also set directly. The
// callers read the list right after this and need it to match the filter.
void TStatistiek::selectFilter(int index)
{
    m_filter->setCurrentIndex(index);
    // The list shows the new mask at once; no waiting for window messages.
    m_list->setMask(m_filter->itemData(index).toString());
}

// Counts whatever the current filter lists; the other buttons choose their own filter first.
void TStatistiek::BitBtn1Click() { startCount(Target::Time); }

void TStatistiek::BitBtn2Click()
{
    selectFilter(DvRecords);
    startCount(Target::Duvan);
}

void TStatistiek::BitBtn3Click()
{
    selectFilter(SoRecords);
    startCount(Target::Solen);
}

// Needs no worker: the result is the number of listed names that match the mask, and no record is
// opened. The refresh picks up files the delayed refresh has not listed yet.
void TStatistiek::BitBtn4Click()
{
    stopCounting();
    selectFilter(FailedRecords);
    m_list->refresh();
    m_fails->setText(QString::number(m_list->count()));
}

// Stops in two ways: the flag makes countFiles end early, and cancelling the future makes
// showCount drop the result. A count still queued in the pool is not running yet, so the flag
// alone stops it. Returns without waiting for the worker.
void TStatistiek::stopCounting()
{
    if (m_cancel)
        m_cancel->store(true);
    if (m_count.isRunning())
        m_count.cancel();
}

// The earlier count is stopped before m_target changes, and setFuture then detaches the watcher
// from it, so its late end cannot be shown under the new target.
void TStatistiek::startCount(Target target)
{
    stopCounting();
    m_list->refresh();
    m_target = target;
    const QString folder = m_list->directory();
    // A copy of the names: records that arrive during the count change the list, but not this
    // count or its progress range.
    const QStringList names = m_list->fileNames();

    // A new flag for every count. Resetting the old one would set a worker that is still finishing
    // its last file going again.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    // The pool takes copyable jobs only; the promise itself moves.
    auto promise = std::make_shared<QPromise<Tally>>();
    // Attached before the job is queued, so the watcher follows the count from its start.
    m_count.setFuture(promise->future());
    m_progress->setRange(0, int(names.size()));
    m_progress->setValue(0);
    m_progress->show();
    m_stop->show();

    QThreadPool::globalInstance()->start(
        [promise, cancel = m_cancel, folder, names] {
            promise->start();
            promise->setProgressRange(0, int(names.size()));
            // Besides passing on progress, the callback turns a cancelled future into the flag
            // that countFiles looks at.
            const Tally tally = countFiles(folder, names, cancel.get(), [&](int done) {
                promise->setProgressValue(done);
                if (promise->isCanceled())
                    cancel->store(true);
            });
            // A stopped run returns a partial tally; leaving it out keeps an average over part of
            // the files off the window.
            if (!cancel->load())
                promise->addResult(tally);
            // Also reached after a stop, since the watcher's finished signal is what hides the
            // progress bar and Stop button.
            promise->finish();
        });
}

void TStatistiek::showCount()
{
    m_progress->hide();
    m_stop->hide();
    // A count stopped while still queued has a future that was not cancelled but holds no result,
    // so both are checked before result() is called.
    if (m_count.isCanceled() || m_count.future().resultCount() == 0)
        return;
    const Tally tally = m_count.result();
    // Labels of the other targets keep their earlier figures. For example, 3 passes with a time
    // sum of 184 show 184 / 3, while skipped records appear nowhere.
    switch (m_target) {
    case Target::Time:
        m_time->setText(averageText(tally));
        break;
    case Target::Duvan:
        m_duvan->setText(averageText(tally));
        m_pass->setText(QString::number(tally.passes));
        m_fail->setText(QString::number(tally.fails));
        break;
    case Target::Solen:
        m_solen->setText(averageText(tally));
        break;
    }
    Q_EMIT countShown();
}

} // namespace vc::stats
