#pragma once
// The order query window ("Venster waar het OMXC.001 kenmerk uit MTO opgevraagd wordt"): owns the
// production database connection and the query, shows the current lookup, its rows and the first row's
// "Waarde". A view of OrderQuery: the lookups run on the database's own thread and are awaited, so the
// window, the timers and the serial line go on meanwhile. Callers show it while they look something up
// (OrderQuery::lookupWithRetries); it stays on top while shown.

#include "common/OpScope.h"
#include "common/Prompts.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

namespace vc {

class OrderDatabase;
class OrderQuery;
class OrderSource;

class TMTO final : public QWidget
{
    Q_OBJECT
public:
    // With the program's database, reading its settings from iniFolder/setings.ini; lookups run only in
    // the operating modes that use the database.
    TMTO(int operatingMode, const QString &iniFolder, PromptService &prompts, QWidget *parent = nullptr);
    // Over another source of answers (tests).
    TMTO(OrderSource &source, PromptService &prompts, QWidget *parent = nullptr);
    ~TMTO() override;

    OrderQuery &query() { return *m_query; }
    // nullptr when made over another source.
    OrderDatabase *database() const { return m_db; }
    // The settings problem found at creation (also reported by every lookup); empty when none.
    QString settingsError() const { return m_settingsError; }

    QTableWidget *DBGrid1 = nullptr;
    QLineEdit *QuerryText = nullptr;
    QPushButton *GetWaarde = nullptr;
    QLineEdit *MTOReturnWaarde = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn4 = nullptr;

    QCoro::Task<void> GetWaardeClick();
    QCoro::Task<void> BitBtn1Click();
    QCoro::Task<void> BitBtn4Click();
    // Start-up of the modes with a database: connect, run the design-time lookup into the grid.
    QCoro::Task<void> startUp();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void refresh();
    QCoro::Task<void> showConnectionError(QString text);

    PromptService &m_prompts;
    OrderDatabase *m_db = nullptr;
    OrderQuery *m_query = nullptr;
    QString m_settingsError;
    bool m_centred = false;
    // Last member: an error box still open when the window goes ends with it.
    OpScope m_scope;
};

} // namespace vc
