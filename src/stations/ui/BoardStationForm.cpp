/*
 * Builds the step window of a board station and keeps it in line with a BoardStationRun. build()
 * creates the tabs and the side panel once from the profile; after that the run's changed signal
 * leads through refresh() to showDisplay(), which copies a whole display onto the widgets, while
 * memo text arrives separately as single lines. Clicks go the other way, straight to the run or
 * through a small handler, and the run reaches the label page through LabelView. Order matters at
 * both ends: the widgets must exist before their design colours are read and the first display is
 * drawn, and the run must go before the label view and the widgets.
 */
#include "stations/ui/BoardStationForm.h"

#include "common/MessageWindow.h"
#include "common/Named.h"
#include "common/NumberFormat.h"
#include "labels/LabelPrinting.h"
#include "link/LinkHealth.h"
#include "production/ui/Panels.h"
#include "stations/core/BoardStation.h"
#include "stations/core/BoardStationRun.h"
#include "stations/ui/StationArt.h"
#include "stations/ui/StationLook.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace vc {

namespace {

using stationlook::large;

// The self-test's pages: the unit runs these steps itself, the operator follows the instruction.
const char *const kSelfTestPages[] = {
    "Connect tester cables and press Start",
    "Press button min (-) and next button plus (+)",
    "Rotate dipswitch from 0 to 8",
    "Testing sensors (15 and 40 deg C)",
    "Testing 0-10V out and analog input",
    "Test all leds and press min (-) button 1 sec to continue",
    "check the 3 leds on the control panel and press the button",
};

// Captions, names, the form's stampPanel and the display's stampPanel are matched by index alone,
// so a change of order or length has to be made in all four.
const char *const kStampCaptions[8] = {"Line Nr : ", "Year : ", "Month : ", "Day : ",
                                       "Hour : ",    "Min : ",  "Sec : ",   "MSec : "};
const char *const kStampNames[8] = {"dspLineNr", "dspYear", "dspMonth", "dspDay",
                                    "dspHour",   "dspMin",  "dspSec",   "dspMSec"};

// The button has no parent yet; the layout it is added to on a page or the side panel gives it
// one, and with it an owner.
QPushButton *bigButton(const QString &text, const QString &name)
{
    auto *b = named(new QPushButton(text), name);
    b->setFont(large(18));
    b->setMinimumSize(150, 50);
    return b;
}

// Undo is off because text added by the program would otherwise pile up in the undo history during
// long logs; without wrapping, one logged line stays one row.
QPlainTextEdit *memo(const QString &name)
{
    auto *m = named(new QPlainTextEdit, name);
    m->setReadOnly(true);
    m->setUndoRedoEnabled(false);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

// The short name the twins' handlers carry ("OMXC002" or "KVB").
QString stationTag(const BoardStationProfile &profile)
{
    // Becomes part of button names in build(): section "KVB" gives "btnStartWriteEEPromToKVB" and
    // "btnLogKVBPRODData".
    return profile.section;
}

} // namespace

// The run's label page: the window's own, reached through the few calls the run makes.
class BoardStationForm::LabelView final : public BoardStationLabel
{
public:
    // Only stores the reference: the view is made in the form's initialiser list, when no page
    // exists yet, so nothing may be called on the form from here.
    explicit LabelView(BoardStationForm &form) : m_form(form) {}
    void setSerialNumber(const QString &serial) override { m_form.setLabelField(LabelField::SerialNumber, serial); }
    // Touches three fields only; the serial number and the firmware version keep what their own
    // calls set.
    void setBoosterFields(const QString &productReference, const QString &power, const QString &voltage) override
    {
        m_form.setLabelField(LabelField::ProductReference, productReference);
        m_form.setLabelField(LabelField::Power, power);
        m_form.setLabelField(LabelField::SupplyVoltage, voltage);
    }
    void setFirmwareVersion(const QString &version) override
    {
        m_form.setLabelField(LabelField::FirmwareVersion, version);
    }
    // Takes the same path as the operator's button, so a label made by the run and one made by
    // hand come out of the same code.
    void makeLabel() override { m_form.brnMakeLabelClick(); }
    // The run asks the operator about a failed print itself.
    QCoro::Task<bool> printLabel(QString *why, StopToken stop) override
    {
        // Hands back the form's task as it is; the run awaits it and gets the result and the text
        // behind why directly.
        return m_form.printComposedLabel(why, stop);
    }

private:
    BoardStationForm &m_form;
};

// The members are set in the order the header declares them, not the order written here: m_profile
// must be read from run before the last line moves it away, and m_labelProfile needs m_profile.
// Qt::Window keeps this a window of its own even when it has a parent.
BoardStationForm::BoardStationForm(std::unique_ptr<BoardStationRun> run, Setup setup, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_profile(run->profile()),
      m_labelProfile(m_profile.hasDipSwitchStep ? controllerStationLabelProfile() : boosterStationLabelProfile()),
      m_setup(std::move(setup)),
      m_label(std::make_unique<LabelView>(*this)),
      m_run(std::move(run))
{
    setObjectName(m_profile.windowClass);
    m_run->setLabel(m_label.get());
    build();
    // The design colours have to be read after build() and before the first refresh(), which may
    // already paint over them. Page 0 exists for both profiles, so its panel serves as the sample
    // for all.
    m_designColour = panels::panelColour(panels[0]);
    m_memoColour = recordMemo->palette().color(QPalette::Base);
    if (m_setup.health) {
        connect(m_setup.health, &LinkHealth::linkUpChanged, this, &BoardStationForm::showLink);
        // The signal tells changes only, so the present state is fetched once here. Without a
        // health object the text stays at the "DISCONNECTED" that build() gave it.
        showLink(m_setup.health->isUp());
    }
    connect(m_run.get(), &BoardStationRun::changed, this, &BoardStationForm::refresh);
    connect(m_run.get(), &BoardStationRun::memoCleared, this,
            [this](BoardStationRun::Memo memo) { memoOf(int(memo))->clear(); });
    connect(m_run.get(), &BoardStationRun::memoLine, this,
            [this](BoardStationRun::Memo memo, const QString &line, bool atTop) {
                QPlainTextEdit *m = memoOf(int(memo));
                // Appending puts the line in a paragraph of its own, so no line break is added
                // here, unlike the insertion at the top.
                if (!atTop) {
                    m->appendPlainText(line);
                    return;
                }
                QTextCursor c(m->document());
                c.movePosition(QTextCursor::Start);
                // The break goes behind the new line to push the old text down: "B" with "A" put
                // on top becomes "A", then "B". In an empty memo it is left out, or a blank line
                // would remain at the end.
                c.insertText(m->document()->isEmpty() ? line : line + QLatin1Char('\n'));
            });
    // Comes after the connections, so whatever the run reports while reading its settings already
    // reaches the window; the refresh that follows draws the display even if nothing was reported.
    ReadIniSettingsClick();
    refresh();
}

// This body runs before any member is destroyed, so m_label is still there for the run; the child
// widgets go later still, in the QWidget destructor.
BoardStationForm::~BoardStationForm()
{
    // The run goes first: nothing of it may reach the pages while they are taken down.
    m_run.reset();
}

// Takes an int because the header only forward-declares BoardStationRun and cannot name its nested
// enum. Record and any unknown value end at recordMemo, so after build() the result is never null.
QPlainTextEdit *BoardStationForm::memoOf(int memo) const
{
    switch (BoardStationRun::Memo(memo)) {
    case BoardStationRun::Memo::LogData:
        return LogData;
    case BoardStationRun::Memo::Memo1:
        return Memo1;
    case BoardStationRun::Memo::Record:
        break;
    }
    return recordMemo;
}

// index counts from 0 and must stay below the size of panels, 12; the panel's name counts from 1,
// so index 0 makes "PanelTest1". Callers cast the page's layout back to QVBoxLayout, so the layout
// type here must not change alone.
QWidget *BoardStationForm::instructionPage(int index, const QString &text)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    QLabel *panel = panels::make(QStringLiteral("PanelTest%1").arg(index + 1), text);
    panel->setFont(large(24));
    panel->setMinimumHeight(80);
    panels[size_t(index)] = panel;
    layout->addWidget(panel);
    return page;
}

// File and widget names count from 1: index 6 with second set looks for "KVB_Test7b" on the
// booster station and names the label "ImageTest7b".
QLabel *BoardStationForm::stepPicture(int index, bool second)
{
    // A site's own photograph of its jig, where there is one; otherwise a drawing of the step.
    const QString name = QStringLiteral("%1_Test%2%3").arg(m_profile.section).arg(index + 1).arg(QLatin1StringView(second ? "b" : ""));
    auto *l = named(new QLabel, QStringLiteral("ImageTest%1%2").arg(index + 1).arg(QLatin1StringView(second ? "b" : "")));
    QImage picture;
    for (const char *suffix : {".jpg", ".png"}) {
        const QString path = m_setup.startFolder + QString::fromLatin1(kStepPictureFolder) + u'/' + name
                             + QLatin1StringView(suffix);
        // Stops at the first file that really loads, so a .jpg wins over a .png, and a .jpg that
        // cannot be read still leaves the .png its chance.
        if (QFileInfo::exists(path) && picture.load(path))
            break;
    }
    // Still null means no usable photograph. A photograph is fitted into 480 by 360 without
    // distortion: 1600 by 900 becomes 480 by 270.
    if (picture.isNull())
        picture = stationart::jigPicture(stationart::jigStepOfPage(index, second), !m_profile.hasDipSwitchStep);
    else
        picture = picture.scaled(QSize(480, 360), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    l->setPixmap(QPixmap::fromImage(picture));
    return l;
}

void BoardStationForm::build()
{
    const QString tag = stationTag(m_profile);
    PCTestNr = named(new QTabWidget, QStringLiteral("PCTestNr"));

    // These pages are the same for both stations and take tab indexes 0 to 6; the pages after them
    // depend on the profile.
    for (int i = 0; i < int(std::size(kSelfTestPages)); ++i) {
        QWidget *page = instructionPage(i, QString::fromLatin1(kSelfTestPages[i]));
        auto *layout = static_cast<QVBoxLayout *>(page->layout());
        if (i == 0 && m_profile.hasDipSwitchStep) {
            // The controller board's jig carries mains voltage.
            for (const char *warning : {"ATTENTION !!!", "MAINS POWER", "230Vac ", "DANGER"}) {
                auto *w = new QLabel(QString::fromLatin1(warning));
                w->setFont(large(36));
                w->setStyleSheet(QStringLiteral("color: red;"));
                w->setAlignment(Qt::AlignCenter);
                layout->addWidget(w);
            }
        }
        auto *pictures = new QHBoxLayout;
        // Only the last self-test page shows two pictures, numbered "1)" and "2)"; the second one
        // asks for the "b" file.
        if (i == 6) {
            for (int n = 1; n <= 2; ++n) {
                auto *l = new QLabel(QStringLiteral("%1)").arg(n));
                l->setFont(large(28));
                pictures->addWidget(l, 0, Qt::AlignTop);
                pictures->addWidget(stepPicture(i, n == 2));
            }
        } else {
            pictures->addWidget(stepPicture(i, false));
        }
        pictures->addStretch(1);
        layout->addLayout(pictures);
        layout->addStretch(1);
        PCTestNr->addTab(page, QStringLiteral("Test %1").arg(i + 1));
    }

    // Continues after the seven self-test pages. Before each ++ it is the page's index from 0,
    // after it the number in the tab caption. The controller gets DIP switch 7, write 8, compare
    // 9, record 10, label 11; the booster has no DIP page, so its write page is 7 and its label
    // page 10.
    int index = 7;
    if (m_profile.hasDipSwitchStep) {
        QWidget *page = instructionPage(index, QStringLiteral("Place DIP switch to Nr 0"));
        auto *layout = static_cast<QVBoxLayout *>(page->layout());
        // This button and dipOk stay null on the booster station; later code tests the button
        // alone and takes dipOk to exist along with it.
        btnSetDIPToNr0 = bigButton(QStringLiteral("Test if Button is set to 0"), QStringLiteral("btnSetDIPToNr0"));
        dipOk = named(new QLabel(QStringLiteral("OK")), QStringLiteral("DipOk"));
        dipOk->setFont(large(120));
        dipOk->setStyleSheet(QStringLiteral("color: #00ff00;"));
        dipOk->setAlignment(Qt::AlignCenter);
        dipOk->hide();
        layout->addWidget(btnSetDIPToNr0, 0, Qt::AlignCenter);
        layout->addWidget(dipOk);
        layout->addStretch(1);
        PCTestNr->addTab(page, QStringLiteral("Test %1").arg(++index));
    }

    {
        // EEPROM write.
        const int pageIndex = index;
        QWidget *page = instructionPage(pageIndex, QStringLiteral("Writing Configuration Data to EEPROM"));
        auto *layout = static_cast<QVBoxLayout *>(page->layout());
        auto *row = new QHBoxLayout;
        auto *left = new QVBoxLayout;
        auto *writing = new QHBoxLayout;
        writing->addWidget(new QLabel(QStringLiteral("Writing : ")));
        dspWriting = panels::make(QStringLiteral("dspWriting"), QString());
        dspWriting->setMinimumWidth(80);
        writing->addWidget(dspWriting);
        writing->addStretch(1);
        left->addLayout(writing);
        LogData = memo(QStringLiteral("LogData"));
        left->addWidget(LogData, 1);
        btnStartWrite = bigButton(QStringLiteral("Start"), QStringLiteral("btnStartWriteEEPromTo") + tag);
        left->addWidget(btnStartWrite, 0, Qt::AlignLeft);
        row->addLayout(left, 1);
        auto *stamp = new QFrame;
        stamp->setObjectName(QStringLiteral("StampPanel"));
        stamp->setFrameShape(QFrame::Panel);
        auto *form = new QFormLayout(stamp);
        // Fills stampPanel in caption order; showDisplay() later writes the texts by the same
        // index.
        for (int i = 0; i < 8; ++i) {
            stampPanel[size_t(i)] = named(new QLabel(QStringLiteral("00")), QString::fromLatin1(kStampNames[i]));
            stampPanel[size_t(i)]->setFont(large(16));
            form->addRow(QString::fromLatin1(kStampCaptions[i]), stampPanel[size_t(i)]);
        }
        row->addWidget(stamp, 0, Qt::AlignTop);
        layout->addLayout(row, 1);
        PCTestNr->addTab(page, QStringLiteral("Test %1").arg(++index));
    }
    {
        const int pageIndex = index;
        QWidget *page = instructionPage(pageIndex, QStringLiteral("Read and compare EEPROM data"));
        auto *layout = static_cast<QVBoxLayout *>(page->layout());
        layout->addWidget(new QLabel(QStringLiteral("Reading")));
        Memo1 = memo(QStringLiteral("Memo1"));
        layout->addWidget(Memo1, 1);
        btnStartReadCompare = bigButton(QStringLiteral("Start"), QStringLiteral("btnStartReadCompareEEPromTo") + tag);
        layout->addWidget(btnStartReadCompare, 0, Qt::AlignLeft);
        PCTestNr->addTab(page, QStringLiteral("Test %1").arg(++index));
    }
    {
        const int pageIndex = index;
        QWidget *page = instructionPage(pageIndex, QStringLiteral("Logging Data to Files : "));
        auto *layout = static_cast<QVBoxLayout *>(page->layout());
        auto *form = new QFormLayout;
        dspProductCode = named(new QLabel(m_profile.productCode), QStringLiteral("dspProductCode"));
        dspProductSnr = named(new QLabel, QStringLiteral("dspProductSnr"));
        for (QLabel *l : {dspProductCode, dspProductSnr})
            l->setFont(large(18));
        form->addRow(QStringLiteral("Product code : "), dspProductCode);
        form->addRow(QStringLiteral("Product snr : "), dspProductSnr);
        layout->addLayout(form);
        recordMemo = memo(QStringLiteral("RecordMemo"));
        layout->addWidget(recordMemo, 1);
        btnLogPRODData = bigButton(QStringLiteral("Write data to PC"), QStringLiteral("btnLog%1PRODData").arg(tag));
        layout->addWidget(btnLogPRODData, 0, Qt::AlignLeft);
        PCTestNr->addTab(page, QStringLiteral("Test %1").arg(++index));
    }
    {
        const int pageIndex = index;
        QWidget *page = instructionPage(pageIndex, QStringLiteral("Printing Label : "));
        buildLabelPage(page);
        PCTestNr->addTab(page, QStringLiteral("Test %1").arg(++index));
    }
    // The run names pages by index, so a page added or left out here without the profile's count
    // following would make it show the wrong step. The check works in debug builds only.
    Q_ASSERT(PCTestNr->count() == m_profile.pageCount());

    // Side panel.
    sidePanel = named(new QFrame, QStringLiteral("Panel1"));
    auto *side = new QVBoxLayout(sidePanel);
    btnStart = bigButton(QStringLiteral("Start"), QStringLiteral("btnStart"));
    BitBtn19 = bigButton(QStringLiteral("STOP"), QStringLiteral("BitBtn19"));
    BitBtn28 = named(new QPushButton(QStringLiteral("RS232")), QStringLiteral("BitBtn28"));
    ReadIniSettings = named(new QPushButton(QStringLiteral("ReadIniSettings")), QStringLiteral("ReadIniSettings"));
    dspVersionInfo = named(new QLabel(QStringLiteral("0.0")), QStringLiteral("dspVersionInfo"));
    dspConnectionStatus = named(new QLabel(QStringLiteral("DISCONNECTED")), QStringLiteral("dspConnectionStatus"));
    testTimeCaption = named(new QLabel(m_profile.testTimeCaption), QStringLiteral("TestTimeCaption"));
    dspTestTime = named(new QLabel(QStringLiteral("0.0")), QStringLiteral("dspTestTime"));
    for (QLabel *l : {dspVersionInfo, dspConnectionStatus, dspTestTime})
        l->setFont(large(18));
    auto *figures = new QFormLayout;
    figures->addRow(QStringLiteral("FW V :"), dspVersionInfo);
    figures->addRow(testTimeCaption, dspTestTime);
    side->addWidget(btnStart);
    side->addLayout(figures);
    side->addWidget(dspConnectionStatus);
    dspResultsWaiting = named(new QLabel, QStringLiteral("dspResultsWaiting"));
    dspResultsWaiting->setWordWrap(true);
    dspResultsWaiting->hide();
    side->addWidget(dspResultsWaiting);
    side->addStretch(1);
    side->addWidget(ReadIniSettings);
    side->addWidget(BitBtn28);
    side->addWidget(BitBtn19);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(PCTestNr, 1);
    layout->addWidget(sidePanel);

    // A click on the tab of the page hidden for "no page" shows it again (another tab shows itself).
    connect(PCTestNr, &QTabWidget::tabBarClicked, this, [this](int index) {
        // tabBarClicked also comes for the tab that is already current, which currentChanged would
        // not report. A click beside the tabs gives -1, for which widget() returns null.
        if (QWidget *page = PCTestNr->widget(index))
            page->show();
    });
    connect(btnStart, &QPushButton::clicked, this, &BoardStationForm::btnStartClick);
    connect(BitBtn19, &QPushButton::clicked, this, &BoardStationForm::BitBtn19Click);
    connect(BitBtn28, &QPushButton::clicked, this, &BoardStationForm::BitBtn28Click);
    connect(ReadIniSettings, &QPushButton::clicked, this, &BoardStationForm::ReadIniSettingsClick);
    // The page buttons call the run without a handler in between; whether they can be pressed at
    // all is set from the run's display in showDisplay().
    BoardStationRun *r = m_run.get();
    if (btnSetDIPToNr0)
        connect(btnSetDIPToNr0, &QPushButton::clicked, r, &BoardStationRun::dipSwitchButton);
    connect(btnStartWrite, &QPushButton::clicked, r, &BoardStationRun::writeButton);
    connect(btnStartReadCompare, &QPushButton::clicked, r, &BoardStationRun::compareButton);
    connect(btnLogPRODData, &QPushButton::clicked, r, &BoardStationRun::recordButton);
    resize(1200, 720);
}

void BoardStationForm::openStation()
{
    // The run is opened before the window appears, and page 0 is chosen after that, so the window
    // comes up on the first page.
    m_run->open();
    PCTestNr->setCurrentIndex(0);
    showMaximized();
    raise();
    activateWindow();
}

// Called by the constructor as well as by the button, so a click reloads both the run's settings
// and the label page's without reopening the window.
void BoardStationForm::ReadIniSettingsClick()
{
    m_run->readIniSettings();
    readLabelSettings();
}

void BoardStationForm::btnStartClick()
{
    m_run->start();
}

void BoardStationForm::BitBtn19Click()
{
    m_run->stop();
}

void BoardStationForm::BitBtn28Click()
{
    // The hooks are filled in from outside after construction and may stay empty, so they are
    // tested at the moment of use.
    if (hooks.showSerialWindow)
        hooks.showSerialWindow();
}

void BoardStationForm::refresh()
{
    showDisplay(m_run->display());
}

// Draws everything from d and keeps only the page and the side colour, so it can be called as
// often as wanted, also with a display that is not the run's own.
void BoardStationForm::showDisplay(const BoardStationDisplay &d)
{
    if (windowTitle() != d.title)
        setWindowTitle(d.title);
    // The page follows the run where the run moves it; in between the operator may look at any page (the
    // label page's offsets, a page button outside a run). An index outside the pages shows no page: a tab
    // widget always has a current page, so that page is hidden until the run shows one again (or the operator
    // picks one).
    if (d.page != m_shownPage) {
        // Remembers the run's page, not the visible tab: if the run stays on 3 while the operator
        // looks at 10, later displays leave him there until the run names another page. The start
        // value -2 differs from any page and from -1, so the first display always counts as a
        // change.
        m_shownPage = d.page;
        const bool onPage = d.page >= 0 && d.page < PCTestNr->count();
        if (onPage)
            PCTestNr->setCurrentIndex(d.page);
        // With page -1 the current tab is hidden. If 3 follows and tab 3 was the hidden one,
        // setCurrentIndex(3) changes nothing, and it is this line that brings the page back.
        if (QWidget *shown = PCTestNr->currentWidget())
            shown->setVisible(onPage);
    }
    // Bounded by both lists, and panels without a page are skipped, such as index 11 on the
    // booster station. An invalid colour in the display stands for the design colour.
    for (int i = 0; i < int(panels.size()) && i < d.stepPanels.size(); ++i)
        if (panels[size_t(i)] && pageColour(i) != d.stepPanels[i])
            panels::paint(panels[size_t(i)], d.stepPanels[i].isValid() ? d.stepPanels[i] : m_designColour);
    // Kept as given, even when invalid, because sideColour() reports "design colour" by an invalid
    // value.
    m_sideColour = d.sidePanel;
    stationlook::paintByName(sidePanel, d.sidePanel);
    dspTestTime->setText(d.testTime);
    dspVersionInfo->setText(d.firmwareVersion);
    btnStart->setEnabled(d.startEnabled);
    if (btnSetDIPToNr0) {
        btnSetDIPToNr0->setEnabled(d.dipButtonEnabled);
        dipOk->setVisible(d.dipOkVisible);
    }
    btnStartWrite->setEnabled(d.writeStartEnabled);
    btnStartReadCompare->setEnabled(d.compareStartEnabled);
    btnLogPRODData->setEnabled(d.recordButtonEnabled);
    dspWriting->setText(d.writingAddress);
    // The design colour is put in before the comparison, so the field is repainted only when its
    // visible colour changes.
    const QColor writing = d.writingColour.isValid() ? d.writingColour : m_designColour;
    if (panels::panelColour(dspWriting) != writing)
        panels::paint(dspWriting, writing);
    // The display has to bring a text for each of the eight fields, in the order of
    // kStampCaptions.
    for (size_t i = 0; i < stampPanel.size(); ++i)
        stampPanel[i]->setText(d.stampPanel[i]);
    dspProductCode->setText(d.productCode);
    dspProductSnr->setText(d.productSerial);
    // Compared on the Base role, the text background, which is also where m_memoColour was taken
    // from.
    const QColor record = d.recordMemoColour.isValid() ? d.recordMemoColour : m_memoColour;
    if (recordMemo->palette().color(QPalette::Base) != record)
        panels::paint(recordMemo, record);
}

// Reads the colour off the widget itself. An index out of range or one without a page, such as 11
// on the booster station, gives an invalid colour.
QColor BoardStationForm::pageColour(int index) const
{
    if (index < 0 || index >= int(panels.size()) || !panels[size_t(index)])
        return {};
    return panels::panelColour(panels[size_t(index)]);
}

QColor BoardStationForm::sideColour() const
{
    return m_sideColour;
}

void BoardStationForm::closeEvent(QCloseEvent *event)
{
    // The base class accepts the event first, so the window is closing by the time the hook ends
    // the program; closing is not refused while a run is going on.
    QWidget::closeEvent(event);
    if (hooks.endProgram)
        hooks.endProgram();
}

void BoardStationForm::showResultsWaiting(int count)
{
    dspResultsWaiting->setText(QStringLiteral("Results waiting for the database: %1").arg(count));
    // A count of 0 hides the line, so it takes up room in the side panel only while results are
    // waiting.
    dspResultsWaiting->setVisible(count > 0);
}

// Serves both the signal and the constructor's first call, so the two texts are chosen in one
// place.
void BoardStationForm::showLink(bool up)
{
    dspConnectionStatus->setText(up ? QStringLiteral("CONNECTED") : QStringLiteral("DISCONNECTED"));
}

} // namespace vc
