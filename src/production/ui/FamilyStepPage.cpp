/*
 * Builds a family's sequence page from its table of steps, one tab per step, and keeps it in line
 * with a running ProductionSequence. The constructor makes each step's controls by the step's
 * kind. After follow(), each changed signal of the sequence runs showView(), and presses go back
 * to it through the pressed signal. The page does not judge a press itself: the view brings the
 * colours and texts, and its accepted bits open the buttons and steer the focus. Controls a family
 * does not have stay null, so code that uses them tests them first.
 */
#include "production/ui/FamilyStepPage.h"

#include "production/core/ConfigCode.h"
#include "production/core/LanguageFile.h"
#include "production/ui/FamilyPages.h"
#include "production/ui/Panels.h"
#include "production/ui/TProductie.h"
#include "production/ui/TranslatableWidgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace vc {

namespace {

using Kind = SequenceStep::Kind;
using Press = ProductionSequence::Press;

// The "TO NR : " panel's caption (the language's) and the TO number it shows, as properties of the panel.
constexpr char kToCaption[] = "toCaption";
constexpr char kToNumber[] = "toNumber";

QColor colourOf(FieldColour c)
{
    return QColor::fromRgb(fieldColourRgb(c));
}

} // namespace

// The family must have a profile, as it is read at once for the tab widget's name. texts may be
// null; the controls are then built but not registered for translation.
FamilyStepPage::FamilyStepPage(const FamilyPageLayout &entry, TranslatableTexts *texts, QWidget *parent)
    : QWidget(parent), m_layout(entry), m_profile(familyProfile(entry.familyIndex)), m_texts(texts)
{
    Q_ASSERT(m_profile);
    setObjectName(QStringLiteral("FamilyStepPage") + QLatin1StringView(entry.prefix));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QLatin1StringView(m_profile->pageControl));
    layout->addWidget(m_pages);
    // Sized in full before the first buildStep(), which keeps a reference to its element while it
    // works.
    m_steps.resize(entry.steps.size());
    for (size_t i = 0; i < entry.steps.size(); ++i)
        buildStep(int(i) + 1, entry.steps[i]);
}

// Pass translatable as false for a label that shows a value, so that a language file cannot
// replace it.
QLabel *FamilyStepPage::panel(QWidget *page, const QString &name, const QString &text, bool translatable)
{
    QLabel *l = panels::make(name, text, page);
    panels::paint(l, panels::white);
    if (translatable && m_texts)
        addTranslatable(*m_texts, l);
    return l;
}

// Remembers the button with its press and the step being built, so applyAccepted() can open it on
// its own page only. m_buildingStep must be set before the call, as buildStep() does.
QPushButton *FamilyStepPage::button(QWidget *page, const QString &name, const QString &caption, Press press)
{
    auto *b = new QPushButton(caption, page);
    b->setObjectName(name);
    if (m_texts)
        addTranslatable(*m_texts, b);
    connect(b, &QPushButton::clicked, this, [this, press] { Q_EMIT pressed(press); });
    m_pressButtons.push_back({b, press, m_buildingStep});
    return b;
}

QLabel *FamilyStepPage::caption(QWidget *page, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, page);
    l->setObjectName(name);
    if (m_texts)
        addTranslatable(*m_texts, l);
    return l;
}

// Made apart from button(), so it sends no press and applyAccepted() never enables it.
QPushButton *FamilyStepPage::checkButton(QWidget *page, const SequenceStep &s)
{
    // The check runs by itself when its page comes; its button is there to show which check it is.
    auto *b = new QPushButton(QString::fromUtf8(s.checkCaption), page);
    b->setObjectName(QString::fromUtf8(s.checkButton));
    b->setEnabled(false);
    if (m_texts)
        addTranslatable(*m_texts, b);
    return b;
}

// The tint follows the object name: light blue with "Water" in it, light orange with "Room", grey
// otherwise. Renaming a picture in buildStep() can change its colour.
QLabel *FamilyStepPage::picture(QWidget *page, const QString &name, const QString &caption)
{
    auto *l = new QLabel(page);
    l->setObjectName(name);
    const QColor tint = name.contains(QLatin1StringView("Water")) ? QColor(170, 210, 255)
                        : name.contains(QLatin1StringView("Room"))  ? QColor(255, 220, 170)
                                                                    : QColor(210, 210, 210);
    l->setPixmap(panels::sketch(caption, tint));
    return l;
}

// Fills the tab of one step, counted from 1. Row 0 holds the instruction, and row is the grid row
// the step's kind fills next. Names are put together from the prefix and the number: step 3 of
// prefix "DV" gives the page "DVStap3" and the instruction "DVS3Text".
void FamilyStepPage::buildStep(int step, const SequenceStep &s)
{
    const QString f = QLatin1StringView(m_layout.prefix);
    const QString h = QLatin1StringView(m_layout.handlerName);
    const QString n = QString::number(step);
    StepControls &c = m_steps[size_t(step - 1)];
    m_buildingStep = step;
    c.page = new QWidget(m_pages);
    c.page->setObjectName(f + QStringLiteral("Stap") + n);
    m_pages->addTab(c.page, QStringLiteral("Stap ") + n);
    auto *grid = new QGridLayout(c.page);
    c.instruction = panel(c.page, f + QStringLiteral("S") + n + QStringLiteral("Text"), QString::fromUtf8(s.text), true);
    c.instruction->setMinimumHeight(48);
    QFont big = c.instruction->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    c.instruction->setFont(big);
    grid->addWidget(c.instruction, 0, 0, 1, 4);
    int row = 1;
    // A name in the step table wins; otherwise step 3 of prefix "DV" gets "DVS3GAVERDER".
    const QString goOnName = s.goOnName ? QString::fromUtf8(s.goOnName) : f + QStringLiteral("S") + n + QStringLiteral("GAVERDER");
    // This lambda and the next make their control only when a kind of step calls them. A step that
    // never calls countdown() has none, and showView() passes it over.
    const auto goOn = [&] {
        c.goOn = button(c.page, goOnName, QStringLiteral("OK ga verder"), Press::GoOn);
        return c.goOn;
    };
    const auto countdown = [&] {
        c.countdown = new QLabel(c.page);
        c.countdown->setObjectName(f + QStringLiteral("Countdown") + n);
        QFont seconds = c.countdown->font();
        seconds.setPointSize(seconds.pointSize() + 6);
        seconds.setBold(true);
        c.countdown->setFont(seconds);
        return c.countdown;
    };

    switch (s.kind) {
    case Kind::Mount:
    case Kind::SupplyAndLink:
    case Kind::KnobToRun:
    case Kind::KnobBack:
        // Of the four kinds here only Mount has more than the instruction and the button: product
        // labels and a picture, in rows above the button.
        if (s.kind == Kind::Mount) {
            if (m_layout.typeReferenceOnStepOne) {
                m_typeReference = panel(c.page, QStringLiteral("ToestelTYpe"), QString(), false);
                grid->addWidget(m_typeReference, row, 0, 1, 2);
                auto *notYet = new QLabel(QStringLiteral("Deze nog niet"), c.page);
                notYet->setObjectName(f + QStringLiteral("DezeNogNiet"));
                if (m_texts)
                    addTranslatable(*m_texts, notYet);
                grid->addWidget(notYet, row++, 2);
            } else {
                grid->addWidget(panel(c.page, f + QStringLiteral("ProductCode"), QStringLiteral("OMXC.001"), false), row,
                                0);
                grid->addWidget(panel(c.page, f + QStringLiteral("PartNumber"), QString(), false), row++, 1);
            }
            m_mountPicture = picture(c.page, f + QStringLiteral("ImageMount"), QStringLiteral("controller"));
            grid->addWidget(m_mountPicture, row, 0);
            if (m_profile->mode7MountingPicture) {
                m_mountPicture7 = picture(c.page, f + QStringLiteral("ImageMount7"), QStringLiteral("controller, mode 7"));
                m_mountPicture7->hide();
                // Both mounting pictures share one grid cell; showView() shows one and hides the
                // other.
                grid->addWidget(m_mountPicture7, row, 0);
            }
            ++row;
        }
        grid->addWidget(goOn(), row, 3);
        break;
    case Kind::KnobToZero:
        // The button spans the page and repeats the instruction as its caption.
        c.goOn = button(c.page, goOnName, QString::fromUtf8(s.text), Press::GoOn);
        grid->addWidget(c.goOn, row, 0, 1, 4);
        break;
    case Kind::FansStopped:
    case Kind::FansRun:
        // The instruction doubles as the question: showView() paints it in the view's question
        // colour while this step is current, and white otherwise.
        c.question = c.instruction;
        grid->addWidget(countdown(), row++, 0);
        c.yes = button(c.page, f + QStringLiteral("JA") + n, QStringLiteral("JA"), Press::Yes);
        c.no = button(c.page, f + QStringLiteral("NEE") + n, QStringLiteral("NEE"), Press::No);
        grid->addWidget(c.yes, row, 0);
        grid->addWidget(c.no, row, 1);
        grid->addWidget(goOn(), row, 3);
        c.check = checkButton(c.page, s);
        grid->addWidget(c.check, row, 2);
        break;
    case Kind::Programming: {
        static const char *const kTasks[] = {
            "1 : aanzetten spanning (PC opdracht)",
            "2 : Druk op de min knop tot de 3 leds aan gaan en terug uit gaan  (OPERATOR opdracht)",
            "3 : eeprom instellingen doen (PC opdracht)", "4 : nakijken eeprom (PC opdracht)",
            "5 : Nakijken Firmware versie (PC opdracht)"};
        // showView() colours m_tasks[i] by v.tasks[i], so the order of kTasks must stay that of
        // the sequence's tasks.
        for (int i = 0; i < 5; ++i) {
            m_tasks[i] = panel(c.page, f + QStringLiteral("Task") + QString::number(i + 1), QString::fromUtf8(kTasks[i]),
                               true);
            m_tasks[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            grid->addWidget(m_tasks[i], row++, 0, 1, 3);
        }
        grid->addWidget(countdown(), row, 0);
        m_toPanel = panel(c.page, QLatin1StringView(m_layout.toPanel), QStringLiteral("TO NR : "), false);
        m_toPanel->hide();
        // The language gives the caption; the panel shows it with the TO number of the product. Both are kept on
        // the panel, which the registry may outlive in a test.
        m_toPanel->setProperty(kToCaption, m_toPanel->text());
        // Registered by hand because the visible text also holds the TO number: the registry reads
        // the bare caption, and a new caption is stored before the text is put together again. The
        // QPointer turns null when the panel is destroyed, after which reading gives an empty
        // string and writing does nothing.
        if (m_texts) {
            const QPointer<QLabel> to(m_toPanel);
            m_texts->add(m_toPanel->objectName(),
                         [to] { return to ? to->property(kToCaption).toString() : QString(); },
                         [to](const QString &t) {
                             if (!to)
                                 return;
                             to->setProperty(kToCaption, t);
                             showToNumber(to);
                         });
        }
        grid->addWidget(m_toPanel, row, 1);
        m_infLamp = panel(c.page, f + QStringLiteral("InfLamp"), QStringLiteral("INF"), false);
        grid->addWidget(m_infLamp, row++, 2);
        c.start = button(c.page, QStringLiteral("Start") + h + QStringLiteral("Sequence"), QStringLiteral("START"),
                         Press::Start);
        grid->addWidget(c.start, row, 0);
        grid->addWidget(goOn(), row, 3);
        break;
    }
    case Kind::KnobCheck:
        m_requested = panel(c.page, f + QStringLiteral("Gevraagd"), QStringLiteral("Gevraagd : "), true);
        m_requestedValue = panel(c.page, f + QStringLiteral("GevraagdValue"), QString(), false);
        m_measured = panel(c.page, f + QStringLiteral("Gemeten"), QStringLiteral("Gemeten : "), true);
        m_measuredValue = panel(c.page, f + QStringLiteral("GemetenValue"), QString(), false);
        // Here the question colour goes to the "Gevraagd" caption; the instruction stays white.
        c.question = m_requested;
        grid->addWidget(m_requested, row, 0);
        grid->addWidget(m_requestedValue, row++, 1);
        grid->addWidget(m_measured, row, 0);
        grid->addWidget(m_measuredValue, row++, 1);
        grid->addWidget(countdown(), row++, 0);
        grid->addWidget(button(c.page,
                               m_layout.knobCheckName ? QString::fromLatin1(m_layout.knobCheckName)
                                                      : QStringLiteral("SetModeButtonCorrect") + h,
                               QStringLiteral("SetModeButtonCorrect"), Press::KnobCheck),
                        row, 0);
        grid->addWidget(goOn(), row, 3);
        break;
    case Kind::Sensor: {
        m_sensorDesignText = c.instruction->text();
        // Without sensorInstructions no pictures are made, and showView() then leaves this step's
        // instruction as it was built.
        if (m_profile->sensorInstructions) {
            m_roomPicture = picture(c.page, f + QStringLiteral("ImageRoom"), QStringLiteral("room sensor"));
            m_waterPicture = picture(c.page, f + QStringLiteral("ImageWater"), QStringLiteral("water sensor"));
            grid->addWidget(m_roomPicture, row, 0);
            grid->addWidget(m_waterPicture, row, 1);
            // A family with this caption gets two more room pictures in the same row and the
            // caption in a row of its own below, hence the extra step of row.
            if (m_layout.roomSensorCaption) {
                m_roomPicture2 = picture(c.page, f + QStringLiteral("ImageRoom2"), QStringLiteral("room sensor, side"));
                m_roomPicture3 = picture(c.page, f + QStringLiteral("ImageRoom3"), QStringLiteral("room sensor, 5 cm"));
                grid->addWidget(m_roomPicture2, row, 2);
                grid->addWidget(m_roomPicture3, row, 3);
                ++row;
                m_roomCaption = panel(c.page, f + QStringLiteral("RoomSensorCaption"),
                                      QStringLiteral("Ruimte Sensor : 5cm van zijkant"), true);
                grid->addWidget(m_roomCaption, row, 0, 1, 4);
            }
            ++row;
        }
        // The sensor step starts by itself; SetSensorList stays as the design has it.
        auto *list = new QPushButton(QStringLiteral("SetSensorList"), c.page);
        list->setObjectName(m_layout.sensorListName ? QString::fromLatin1(m_layout.sensorListName)
                                                    : QStringLiteral("SetSensorList") + h);
        list->setEnabled(false);
        if (m_texts)
            addTranslatable(*m_texts, list);
        grid->addWidget(list, row, 0);
        m_unplug = panel(c.page, f + QStringLiteral("Unplug"), QStringLiteral("Koppel de PC verbinding los"), true);
        // It holds the focus while the link is still plugged in, so Enter or a scan passes nothing by.
        m_unplug->setFocusPolicy(Qt::StrongFocus);
        grid->addWidget(m_unplug, row, 1, 1, 2);
        grid->addWidget(goOn(), row, 3);
        break;
    }
    case Kind::RedLed:
        // This step has no "OK ga verder": PASS and FAIL are its only buttons that send a press.
        c.question = c.instruction;
        grid->addWidget(countdown(), row++, 0);
        c.yes = button(c.page, f + QStringLiteral("PASS"), QStringLiteral("PASS"), Press::Yes);
        c.no = button(c.page, f + QStringLiteral("FAIL"), QStringLiteral("FAIL"), Press::No);
        grid->addWidget(c.yes, row, 0);
        grid->addWidget(c.no, row, 1);
        c.check = checkButton(c.page, s);
        grid->addWidget(c.check, row, 2);
        break;
    case Kind::Final:
        m_record = panel(c.page, QStringLiteral("Log") + h + QStringLiteral("Data"),
                         QStringLiteral("Wegschrijven gegevens naar de PC"), true);
        m_label = panel(c.page, QStringLiteral("Print") + h + QStringLiteral("Label"), QStringLiteral("Afdrukken Label "),
                        true);
        // Once the product has ended they write its record and print its label again.
        panels::onClick(m_record, [this] { Q_EMIT pressed(Press::Record); });
        panels::onClick(m_label, [this] { Q_EMIT pressed(Press::Label); });
        grid->addWidget(m_record, row, 0, 1, 2);
        grid->addWidget(m_label, row++, 2, 1, 2);
        grid->addWidget(caption(c.page, f + QStringLiteral("ProductCodeCaption"), QStringLiteral("Product code : ")),
                        row, 0);
        m_productCode = panel(c.page, f + QStringLiteral("ProductCodeValue"), QString(), false);
        grid->addWidget(m_productCode, row++, 1);
        grid->addWidget(caption(c.page, f + QStringLiteral("ProductSnrCaption"), QStringLiteral("Product snr : ")),
                        row, 0);
        m_productSerial = panel(c.page, f + QStringLiteral("ProductSnrValue"), QString(), false);
        grid->addWidget(m_productSerial, row++, 1);
        m_recordMemo = new QPlainTextEdit(c.page);
        m_recordMemo->setObjectName(f + QStringLiteral("RecordMemo"));
        // Filled from outside through showRecord(); the operator can read and copy it but not
        // change it.
        m_recordMemo->setReadOnly(true);
        grid->addWidget(m_recordMemo, row++, 0, 1, 4);
        // The final START runs by itself when the page comes.
        c.start = new QPushButton(QStringLiteral("START"), c.page);
        c.start->setObjectName(m_layout.finalStartName ? QString::fromLatin1(m_layout.finalStartName)
                                                       : f + QStringLiteral("FinalStart"));
        // Stays disabled: it is not made by button(), so applyAccepted() does not know it.
        c.start->setEnabled(false);
        if (m_texts)
            addTranslatable(*m_texts, c.start);
        grid->addWidget(c.start, row, 0);
        break;
    }
    // row is the last row in use here, so the empty row below it takes the spare height and the
    // controls stay together at the top.
    grid->setRowStretch(row + 1, 1);
}

// Joins the caption and number kept on the panel: "TO NR :" and 12345 give "TO NR : 12345", a
// caption that already ends in a blank gets no second one, and without a number the caption stands
// alone. It needs nothing but the panel, so the registry's callback can use it without holding the
// page.
void FamilyStepPage::showToNumber(QLabel *panel)
{
    const QString caption = panel->property(kToCaption).toString();
    const QString number = panel->property(kToNumber).toString();
    // A language file's text loses its trailing blank ("TO NR :"): the number keeps its distance.
    const bool gap = !number.isEmpty() && !caption.isEmpty() && !caption.back().isSpace();
    panel->setText(caption + (gap ? QStringLiteral(" ") : QString()) + number);
}

// isHidden() tells what showView() chose even when the sensor tab is not the current one;
// isVisible() would be false for everything on a tab in the background.
QStringList FamilyStepPage::shownSensorPictures() const
{
    QStringList out;
    for (QLabel *l : {m_roomPicture, m_waterPicture, m_roomPicture2, m_roomPicture3, m_roomCaption})
        if (l && !l->isHidden())
            out.append(l->objectName());
    return out;
}

// Runs on every change of the sequence and sets the controls afresh from the view and the product,
// so nothing of the product before stays behind. What it remembers between calls is the step and
// the accepted bits, for the focus at the end.
void FamilyStepPage::showView(const SequenceView &v, const ProductState &product)
{
    const int count = int(m_steps.size());
    // Step 0 shows the first tab and step 4 the tab with index 3. A step outside the table falls
    // back on the step of the last view.
    const int step = v.step >= 1 && v.step <= count ? v.step : (v.step == 0 ? 1 : m_shownStep);
    if (step >= 1)
        m_pages->setCurrentIndex(step - 1);

    if (m_mountPicture7) {
        const bool mode7 = product.modeNumber == u"7";
        m_mountPicture7->setVisible(mode7);
        m_mountPicture->setVisible(!mode7);
    }
    if (m_typeReference)
        m_typeReference->setText(product.label.peReference);

    for (size_t i = 0; i < m_steps.size(); ++i) {
        const StepControls &c = m_steps[i];
        // At step 0 no step is current, so all questions turn white and all countdowns empty. This
        // also clears what the previous step left on its page.
        const bool current = v.step == int(i) + 1;
        if (c.question)
            panels::paint(c.question, current ? colourOf(v.question) : panels::white);
        if (c.countdown)
            c.countdown->setText(current ? v.countdown : QString());
    }
    for (int i = 0; i < 5; ++i)
        if (m_tasks[i])
            panels::paint(m_tasks[i], colourOf(v.tasks[size_t(i)]));
    // Must come before setFocusFor() below, since Qt gives no focus to a disabled button.
    applyAccepted(v);
    if (m_toPanel) {
        m_toPanel->setVisible(v.toPanelVisible);
        // The number is emptied while the panel is hidden, so its text falls back to the bare
        // caption.
        m_toPanel->setProperty(kToNumber, v.toPanelVisible ? product.toNumber : QString());
        showToNumber(m_toPanel);
    }
    // The four knob check labels are made together, so testing one covers them all.
    if (m_requested) {
        m_requestedValue->setText(v.knobRequested);
        m_measuredValue->setText(v.knobMeasured);
        panels::paint(m_requestedValue, colourOf(v.knobRequestedColour));
        panels::paint(m_measuredValue, colourOf(v.knobMeasuredColour));
    }
    // The sensor page: its text and pictures follow the fitted sensors once the step has worked them out.
    if (m_profile->sensorInstructions && m_roomPicture) {
        // Any case other than these three makes both false, which hides every sensor picture and
        // the room caption.
        const bool room = v.sensorCase == SensorCase::Both || v.sensorCase == SensorCase::RoomOnly;
        const bool water = v.sensorCase == SensorCase::Both || v.sensorCase == SensorCase::WaterOnly;
        m_roomPicture->setVisible(room);
        m_waterPicture->setVisible(water);
        for (QLabel *l : {m_roomPicture2, m_roomPicture3, m_roomCaption})
            if (l)
                l->setVisible(room);
        // Room pictures are made only by a Sensor step, so the search finds one here. Found at
        // index 6, it is step 7.
        const auto sensorStep = std::find_if(m_layout.steps.begin(), m_layout.steps.end(),
                                             [](const SequenceStep &s) { return s.kind == Kind::Sensor; });
        const int sensorStepNumber = int(sensorStep - m_layout.steps.begin()) + 1;
        // From the sensor step on the page shows what it worked out, also when the language has no text for
        // the case: never the instruction of the product before.
        if (v.step >= sensorStepNumber)
            m_steps[size_t(sensorStepNumber - 1)].instruction->setText(v.sensorText);
    }
    // Stands for all the controls of the Final step, which are made together.
    if (m_record) {
        panels::paint(m_record, colourOf(v.recordPanel));
        panels::paint(m_label, colourOf(v.labelPanel));
        m_productCode->setText(v.productCode);
        m_productSerial->setText(v.productSerial);
    }
    // A button that opens on the same page (the programming's "OK ga verder") takes the focus it is due.
    if (v.step != m_shownStep || v.accepted != m_shownAccepted) {
        // The focus moves only when the step or the accepted bits change; a view that differs just
        // in its countdown leaves it where the operator put it. Both values are stored first
        // because setFocusFor() reads m_shownAccepted.
        m_shownStep = v.step;
        m_shownAccepted = v.accepted;
        setFocusFor(v.step);
    }
}

// accepted holds Press values as bits. "OK ga verder" exists on several tabs with the same GoOn
// bit, so the step is compared as well: at step 3 the bit opens the button of step 3 and the
// others stay shut.
void FamilyStepPage::applyAccepted(const SequenceView &v)
{
    for (const PressButton &b : m_pressButtons)
        b.button->setEnabled(b.step == v.step && (v.accepted & int(b.press)) != 0);
    if (m_record) {
        // These two are clickable panels and not in m_pressButtons, so they are opened here, by
        // their bit alone.
        m_record->setEnabled((v.accepted & int(Press::Record)) != 0);
        m_label->setEnabled((v.accepted & int(Press::Label)) != 0);
    }
}

// Gives null for a step outside the table. buildDvPage() hangs its relay buttons on step 8 through
// this, so moving steps in that family's table moves them to another page.
QWidget *FamilyStepPage::stepPage(int step) const
{
    return step >= 1 && step <= int(m_steps.size()) ? m_steps[size_t(step - 1)].page : nullptr;
}

// Does nothing for a family without a Final step, as only that step makes the memo. The new text
// replaces the old.
void FamilyStepPage::showRecord(const QString &text)
{
    if (m_recordMemo)
        m_recordMemo->setPlainText(text);
}

// Puts the focus on the control that Enter or a scan is to reach at this step. A target that is
// still disabled gets none; showView() calls again once the accepted bits change and the button
// opens.
void FamilyStepPage::setFocusFor(int step)
{
    if (step < 1 || step > int(m_steps.size()))
        return;
    const StepControls &c = m_steps[size_t(step - 1)];
    QWidget *target = nullptr;
    switch (m_layout.steps[size_t(step - 1)].kind) {
    case Kind::Mount:
    case Kind::KnobToZero:
    case Kind::SupplyAndLink:
    case Kind::KnobToRun:
    case Kind::KnobBack:
    case Kind::KnobCheck: target = c.goOn; break;
    // The answer that passes the check.
    case Kind::FansStopped: target = c.no; break;
    case Kind::FansRun: target = c.yes; break;

    // On the instruction while the PC link is to be unplugged, on "OK ga verder" once it is.
    case Kind::Sensor:
        // Without keepFocusOnSensorStep the focus is not moved at this step. The cast gives both
        // branches one type, as one is a button and the other a label.
        if (m_profile->keepFocusOnSensorStep)
            target = (m_shownAccepted & int(Press::GoOn)) != 0 ? static_cast<QWidget *>(c.goOn) : m_unplug;
        break;
    case Kind::RedLed: target = c.no; break; // "FAIL": a scan or Enter never passes it by accident
    case Kind::Programming:
    case Kind::Final: break;
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// Draws nothing yet: the page first shows the sequence at its next changed signal. The page is the
// connection's context, so the lambda is no longer called once the page is gone.
void FamilyStepPage::follow(ProductionSequence *sequence)
{
    connect(sequence, &ProductionSequence::changed, this,
            [this, sequence] { showView(sequence->view(), sequence->product()); });
    connect(this, &FamilyStepPage::pressed, sequence, &ProductionSequence::press);
}

// host.page becomes the owner of the new page; the returned pointer lets a family's builder add
// its own controls.
FamilyStepPage *buildFamilyStepPage(FamilyPageHost &host, const FamilyPageLayout &entry)
{
    auto *layout = new QVBoxLayout(host.page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new FamilyStepPage(entry, &host.texts, host.page);
    layout->addWidget(page);
    // Only a Programming step makes the lamp, so a family without one registers none.
    if (page->infLamp())
        host.frame.addInfLamp(page->infLamp());
    return page;
}

} // namespace vc
