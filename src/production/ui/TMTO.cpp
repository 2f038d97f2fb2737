/*
 * Keeps a window in step with an OrderQuery: what is shown, whether the lookup button works and
 * whether the window is up at all are read back from the query in refresh, which runs on its
 * changed signal. The buttons start lookups on the query as coroutines and do not touch the
 * controls themselves. Connection errors come by a separate signal and open a message box. Hiding
 * the window by other means is reported back to the query, so the two agree again.
 */
#include "production/ui/TMTO.h"

#include "production/db/OrderDatabase.h"
#include "production/db/OrderQuery.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>

namespace vc {

// The database is configured before the query is made over it. A settings error does not stop
// construction: it is kept for settingsError() and the window is built all the same.
TMTO::TMTO(int operatingMode, const QString &iniFolder, PromptService &prompts, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_prompts(prompts)
{
    m_db = new OrderDatabase(this);
    m_settingsError = configureOrderDatabase(*m_db, iniFolder, operatingMode);
    m_query = new OrderQuery(*m_db, this);
    build();
}

// There is no database here, so database() returns null and settingsError() stays empty.
TMTO::TMTO(OrderSource &source, PromptService &prompts, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_prompts(prompts)
{
    m_query = new OrderQuery(source, this);
    build();
}

TMTO::~TMTO() = default;

// Shared by both constructors, and needs m_query set: it connects to the query and ends with a
// refresh that reads it.
void TMTO::build()
{
    setObjectName(QStringLiteral("TMTO"));
    setWindowTitle(QStringLiteral("Venster waar het OMXC.001 kenmerk uit MTO opgevraagd wordt"));

    auto *heading = new QLabel(QStringLiteral("MTO tabel waardes "), this);
    heading->setObjectName(QStringLiteral("DBGrid1Heading"));
    // The two columns match the fixed inner loop in refresh; change them together.
    DBGrid1 = new QTableWidget(0, 2, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Waarde"), QStringLiteral("OrderNr")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    auto *queryLabel = new QLabel(QStringLiteral("Querry Text"), this);
    QuerryText = new QLineEdit(this);
    QuerryText->setObjectName(QStringLiteral("QuerryText"));
    // The lookup is a pair of bound values, never a text to run: the line only shows it.
    QuerryText->setReadOnly(true);
    GetWaarde = new QPushButton(QStringLiteral("Haal OMXC.001 Configuratie code op "), this);
    GetWaarde->setObjectName(QStringLiteral("GetWaarde"));
    auto *resultLabel = new QLabel(QStringLiteral("Waarde : "), this);
    MTOReturnWaarde = new QLineEdit(this);
    MTOReturnWaarde->setObjectName(QStringLiteral("MTOReturnWaarde"));
    BitBtn1 = new QPushButton(QStringLiteral("BitBtn1"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn4 = new QPushButton(QStringLiteral("BitBtn4"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(heading, 0, 0, 1, 3);
    grid->addWidget(DBGrid1, 1, 0, 1, 3);
    grid->addWidget(queryLabel, 2, 0);
    grid->addWidget(QuerryText, 2, 1, 1, 2);
    grid->addWidget(GetWaarde, 3, 0, 1, 3);
    grid->addWidget(resultLabel, 4, 0);
    grid->addWidget(MTOReturnWaarde, 4, 1, 1, 2);
    grid->addWidget(BitBtn1, 5, 1);
    grid->addWidget(BitBtn4, 5, 2);
    grid->setRowStretch(1, 1);

    connect(GetWaarde, &QPushButton::clicked, this, &TMTO::GetWaardeClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TMTO::BitBtn1Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TMTO::BitBtn4Click);
    // textEdited comes from the user's typing and not from setText, so the text that refresh
    // writes is not sent back to the query.
    connect(MTOReturnWaarde, &QLineEdit::textEdited, m_query, &OrderQuery::setResult);
    connect(m_query, &OrderQuery::changed, this, &TMTO::refresh);
    connect(m_query, &OrderQuery::connectionError, this,
            [this](const QString &text, const QString &why) {
                showConnectionError(why.isEmpty() ? text : text + u'\n' + why);
            });
    resize(560, 420);
    refresh();
}

void TMTO::refresh()
{
    const OrderQuery &q = *m_query;
    QuerryText->setText(q.queryText());
    // After setText the cursor stands at the end; moving it to 0 shows the beginning of a long
    // query.
    QuerryText->setCursorPosition(0);
    GetWaarde->setEnabled(q.lookupButtonEnabled());
    // Written only when different, because setText moves the cursor to the end, which would
    // disturb someone typing in the field.
    if (MTOReturnWaarde->text() != q.result())
        MTOReturnWaarde->setText(q.result());
    const QList<QStringList> &rows = q.rows();
    DBGrid1->setRowCount(int(rows.size()));
    // value(c) gives an empty string when a row has fewer than two columns, and setItem deletes
    // the item it replaces.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 2; ++c)
            DBGrid1->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));

    if (q.isShown() && !isVisible()) {
        // Centred at the first show only, so a place the operator drags it to is kept. A 560 by
        // 420 window on a free area of 1920 by 1080 at the origin goes to 959 - 279 = 680, 539 -
        // 209 = 330.
        if (!m_centred) {
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                move(screen->availableGeometry().center() - rect().center());
            m_centred = true;
        }
        show();
        raise();
    } else if (!q.isShown() && isVisible()) {
        hide();
    }
}

// The token comes from m_scope, which ties the wait to the window's life. The two button handlers
// below and startUp do the same.
QCoro::Task<void> TMTO::GetWaardeClick()
{
    co_await m_query->getWaarde(m_scope.token());
}

QCoro::Task<void> TMTO::BitBtn1Click()
{
    co_await m_query->testCurrentLookup(m_scope.token());
}

QCoro::Task<void> TMTO::BitBtn4Click()
{
    co_await m_query->testDesignLookup(m_scope.token());
}

QCoro::Task<void> TMTO::startUp()
{
    co_await m_query->startUp(m_scope.token());
}

// The text is taken by value because the coroutine goes on after its caller has returned; a
// reference could outlive its string.
QCoro::Task<void> TMTO::showConnectionError(QString text)
{
    Prompt p = Prompt::message(QStringLiteral("Error"), text, Dialogs::Ok, Dialogs::Icon::Critical);
    p.parent = this;
    co_await m_prompts.ask(p, m_scope.token());
}

// However the window goes (its frame, a caller hiding it), the lookup button works again.
void TMTO::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // When refresh did the hiding, isShown() is already false, and with the button enabled there
    // is nothing left to close. A hide from elsewhere finds the query still shown and closes it.
    if (m_query->isShown() || !m_query->lookupButtonEnabled())
        m_query->close();
}

} // namespace vc
