#pragma once
// The yield dashboard: the statistics window's second page. Filters (period, family or station, line,
// result) above five charts (passes and fails per day with the first-pass yield, the failure causes as a
// Pareto chart, the test time of the passed products and its median per day, the EEPROM addresses that
// differed most), and the products behind the last bar clicked in a table below them.
//
// Every question to the source is awaited under one of the page's scopes, so the window never blocks:
//
//     filter changed --> stop the running load --> load(filter) ----- reply --> charts, or the error line
//                                                 \-- superseded, cancelled or the page gone: nothing
//     bar clicked -----> stop the running table query --> results(filter, selection) --> table
//     import ----------> chooseFolder --> importFolder(folder) --> summary, then a load
//
// A reply whose token has been stopped is dropped without touching the page: a newer filter has taken
// over, the operator cancelled, or the page is being destroyed (its scopes are its last members).
//
// What the page shows is worked out by the plain functions of DashboardView.h; the page only draws it.

#include "common/OpScope.h"
#include "production/stats/DashboardSource.h"
#include "production/stats/DashboardView.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace vc::stats {

// Draws a chart view as it would look at size (or the view's own size when that is larger) into a PNG
// image or a PDF page, by the name's suffix; false with *error when the file cannot be written.
bool writeChartPicture(QChartView &view, const QString &path, QString *error, QSize size = QSize(900, 560));

class DashboardPage : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardPage(QWidget *parent = nullptr);
    ~DashboardPage() override;

    // Takes the source over (a source running a query is stopped first), asks it for the filter choices and
    // loads the figures, at once when the page is on screen, else when it is shown. Every showing loads
    // again. nullptr leaves the page empty with a line saying there is no source.
    void setSource(std::unique_ptr<DashboardSource> source);
    DashboardSource *source() const { return m_source.get(); }

    // The program's ways out of the window; tests replace them.
    struct Hooks
    {
        // Opens a record file with the desktop's program for it; false when that failed.
        std::function<bool(const QString &path)> openFile;
        // Asks for the folder of record files to import; empty when the operator cancelled.
        std::function<QString(QWidget *parent)> chooseFolder;
        // The PC's date (the periods count from it).
        std::function<QDate()> today;
    };
    Hooks hooks;

    FilterChoice filterChoice() const;
    // Sets the filter controls and loads once.
    void setFilterChoice(const FilterChoice &choice);
    ResultFilter currentFilter() const;

    // What the charts show now (the last reply taken), and the table's products.
    const DashboardData &shownData() const { return m_data; }
    const QList<ResultRow> &tableRows() const { return m_rows; }
    QString errorText() const;
    // The line above the filters: what the page reads (and why that, when the source says).
    QString sourceText() const;
    QString statusText() const;
    QChartView *chartView(Chart chart) const;
    bool isLoading() const { return m_loading; }

    // Loads the figures for the current filter; a load already running is superseded.
    QCoro::Task<void> reload();
    // Fills the table with the products behind a selection.
    QCoro::Task<void> showProducts(ChartSelection selection);
    // A click on a chart's bar or point (see selectionAt).
    void chartClicked(Chart chart, int index, int set);
    // Imports a folder of record files, chosen through hooks.chooseFolder, then loads again.
    QCoro::Task<void> importRecords();
    // Ends the running load or import; what is shown stays.
    void cancel();

    // Exports through the file dialog (Dialogs::saveFileName); false when cancelled or not written, with the
    // reason in the error line.
    bool exportCsv();
    bool saveChart(Chart chart);
    // Opens the record file of the table's row, when it is in the source's record folder.
    bool openRecord(int row);

Q_SIGNALS:
    // A load ended and its figures, or its error, are shown.
    void loaded();
    // The table shows the products of a selection (or the error line why not).
    void productsShown();
    // An import ended and its summary is shown.
    void importShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildCharts();
    void showData();
    void showError(const QString &text);
    void showSourceLine();
    void hideProgress();
    void showProgress(int done, int total);
    void fillTable();
    QCoro::Task<void> loadChoices();
    void periodChanged();

    QLabel *m_description = nullptr;
    QComboBox *m_period = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QComboBox *m_family = nullptr;
    QComboBox *m_line = nullptr;
    QComboBox *m_outcome = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_exportCsv = nullptr;
    QPushButton *m_saveChart = nullptr;
    QPushButton *m_import = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_error = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    QPlainTextEdit *m_importSummary = nullptr;
    QChartView *m_views[kChartCount] = {};
    QLabel *m_tableCaption = nullptr;
    QTableWidget *m_table = nullptr;

    DashboardData m_data;
    ResultFilter m_shownFilter; // the filter m_data was loaded for
    QList<ResultRow> m_rows;
    bool m_loading = false;
    bool m_importing = false;
    bool m_choicesWanted = false;
    std::unique_ptr<DashboardSource> m_source;

    // Last members: destroyed first, they end every query of the page while everything else still exists.
    OpScope m_scope;      // the page's life: filter choices
    OpScope m_loadScope;  // stopped by a newer filter or Cancel
    OpScope m_tableScope; // stopped by a newer click or filter
    OpScope m_importScope;
};

} // namespace vc::stats
