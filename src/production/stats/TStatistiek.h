#pragma once
// The statistics window: the record files of the line with a filter, and on a button press the average
// test time of the passed products, the passes and fails of a family and the number of failed records.
// Counting runs on a worker thread with a progress bar and a way to stop it, so the window and the line
// keep running while a whole history is read; the list follows the folder as records arrive. A second page
// holds the yield dashboard over the results database (DashboardPage).

#include "RecordStatistics.h"

#include <QFutureWatcher>
#include <QWidget>

#include <atomic>
#include <memory>

class QCloseEvent;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

namespace vc {
class FileListBox;
}

namespace vc::stats {

class DashboardPage;

class TStatistiek : public QWidget
{
    Q_OBJECT
public:
    // folder: the network record folder when the production database is in use, otherwise the folder
    // that was current when the window was made.
    explicit TStatistiek(const QString &folder, QWidget *parent = nullptr);
    ~TStatistiek() override;

    QString folder() const;
    // Lists and watches another folder (the network record folder is known only once the operating mode
    // has been set up).
    void setFolder(const QString &folder);
    bool isCounting() const;

    // The second page: the yield dashboard over the results (its source is set by whoever knows where the
    // results are).
    DashboardPage *dashboard() const;
    void showDashboard();

    // Filter items of FilterComboBox1.
    enum Filter { AllFiles = 0, DvRecords = 1, SoRecords = 2, FailedRecords = 3 };

public Q_SLOTS:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void stopCounting();

Q_SIGNALS:
    // A count ended and its results are shown (not emitted for a stopped count).
    void countShown();
    // "Wall board" beside the pages was clicked.
    void wallBoardRequested();
    // The window was closed (in the results mode that ends the program).
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Target { Time, Duvan, Solen };
    void selectFilter(int index);
    void startCount(Target target);
    void showCount();

    FileListBox *m_list = nullptr;
    QComboBox *m_filter = nullptr;
    QLabel *m_time = nullptr;   // StaticText5, "Tijd"
    QLabel *m_duvan = nullptr;  // StaticText2
    QLabel *m_solen = nullptr;  // StaticText3
    QLabel *m_fails = nullptr;  // StaticText7
    QLabel *m_pass = nullptr;   // StaticText9
    QLabel *m_fail = nullptr;   // StaticText10
    QProgressBar *m_progress = nullptr;
    QPushButton *m_stop = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_refresh = nullptr;
    QTabWidget *m_pages = nullptr;
    DashboardPage *m_dashboard = nullptr;

    Target m_target = Target::Time;
    QFutureWatcher<Tally> m_count;
    // Shared with the worker, which may still be finishing its current file when the window goes.
    std::shared_ptr<std::atomic_bool> m_cancel;
};

} // namespace vc::stats
