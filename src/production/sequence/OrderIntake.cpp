/*
 * Takes an order number or a configuration code to a product that is ready for its production
 * sequence. BitBtn8Click looks up the code and the TO number for an order, then runs StartClick,
 * which checks the code, fills m_product through handleFamily and the mode tables, and emits
 * productStarted. The steps are coroutines that share m_view and m_product, so a new intake first
 * stops the one under way, and each step looks at its stop token after a wait before going on. A
 * refusal ends the intake without productStarted.
 */
#include "production/sequence/OrderIntake.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/Prompts.h"
#include "production/core/DeviceTypeFile.h"
#include "production/core/LanguageFile.h"
#include "production/db/OrderQuery.h"
#include "production/sequence/FamilyProfile.h"

#include <QFileInfo>

namespace vc {

namespace {

const QString kNotConnected = QStringLiteral("Not connected");

// At most one of the two fields gets a colour: Fitted turns yes lime, Missing turns no red, and
// any other state leaves both white.
void paintPair(SensorShown shown, FieldColour &yes, FieldColour &no)
{
    yes = shown == SensorShown::Fitted ? FieldColour::Lime : FieldColour::White;
    no = shown == SensorShown::Missing ? FieldColour::Red : FieldColour::White;
}

// Compares the whole type, so an empty type, "N/A" or anything else outside T01 to T04 gets 30W.
QString soPower(const QString &type)
{
    if (type == u"T01")
        return QStringLiteral("15W");
    if (type == u"T02")
        return QStringLiteral("18W");
    if (type == u"T03")
        return QStringLiteral("25W");
    if (type == u"T04")
        return QStringLiteral("26W");
    return QStringLiteral("30W");
}

QString dvPower(const QString &type)
{
    // Only the third character counts: "T02" has '2' there and gives 7W, and so would any longer
    // type with '2' in that place. The size check keeps at(2) within the text; a shorter type and
    // "N/A" both end at 15W.
    switch (type.size() >= 3 ? type.at(2).unicode() : 0) {
    case u'1': return QStringLiteral("5W");
    case u'2': return QStringLiteral("7W");
    case u'3': return QStringLiteral("11W");
    case u'4': return QStringLiteral("13W");
    default: return QStringLiteral("15W");
    }
}

// The types here have no leading T: "01" gives 3.5W, while "T01" would fall through to 10W.
QString miPower(const QString &type)
{
    if (type == u"01")
        return QStringLiteral("3.5W");
    if (type == u"02")
        return QStringLiteral("5W");
    if (type == u"03")
        return QStringLiteral("8.5W");
    return QStringLiteral("10W");
}

// Ignores the type, but keeps the parameter so that it fits the power pointer of IntakeFamilyRow.
QString fixedPower(const QString &)
{
    return QStringLiteral("30W");
}

// Matched by position with the five entries of the SO and DV choice windows: the fifth, "NIET
// BEKEND", yields "N/A". It must stay above kIntakeRows, which copies it, because objects in one
// source file are initialised from top to bottom.
const QStringList kTypeValues{QStringLiteral("T01"), QStringLiteral("T02"), QStringLiteral("T03"), QStringLiteral("T04"),
                              QStringLiteral("N/A")};

} // namespace

// What intake does per family: the summary's name, whether the control-panel panels apply, the type lookup,
// the choice window and when it shows, the label power by type, and the supply question with its default.
struct IntakeFamilyRow
{
    // WithoutOrderType asks when there is no order number to look the type up by, or when
    // configuring only with auto mode off. WithoutAuto asks whenever auto mode is off.
    enum class Choice { None, WithoutOrderType, WithoutAuto };
    int family;
    const char *toestel;
    bool bedEnabled;
    const char *typeKey;
    Choice choice;
    const char *choiceCaption;
    QStringList entries;
    QStringList values;
    QString (*power)(const QString &type);
    const char *supplyDefault; // nullptr: the label has no supply to ask for
};

namespace {

// Rows are found by family, so their order is free. The values of the PE row are empty because
// handleFamily takes them from m_pelmoReferences.
const IntakeFamilyRow kIntakeRows[] = {
    {FamilyKV, "KVB", true, "INT_KVB_TYPE", IntakeFamilyRow::Choice::None, nullptr, {}, {}, fixedPower, "12VDC"},
    {FamilySO, "SOLEN", true, "INT_SLN_TYPE", IntakeFamilyRow::Choice::WithoutOrderType,
     "Selecteer Solen toestel type",
     {QStringLiteral("SOLEN T01"), QStringLiteral("SOLEN T02"), QStringLiteral("SOLEN T03"), QStringLiteral("SOLEN T04"),
      QStringLiteral("NIET BEKEND")},
     kTypeValues, soPower, "24VDC"},
    {FamilyDV, "Duvan", false, "DVN_TYPE", IntakeFamilyRow::Choice::WithoutOrderType, "Duvan Selection Formulier",
     {QStringLiteral("DV T01"), QStringLiteral("DV T02"), QStringLiteral("DV T03 "), QStringLiteral("DV T04"),
      QStringLiteral("NIET BEKEND")},
     kTypeValues, dvPower, nullptr},
    {FamilyMI, "Mirat", false, "MIR_TYPE", IntakeFamilyRow::Choice::None, nullptr, {}, {}, miPower, nullptr},
    {FamilyPE, "Pelmo", true, "PURCHASE_REF", IntakeFamilyRow::Choice::WithoutAuto, "PelmoFormSelectie",
     OrderIntake::pelmoChoiceEntries(), {}, fixedPower, nullptr},
};

} // namespace

// The pointer is into a static table and stays valid; nullptr means intake does nothing more for
// the family than select the order number.
const IntakeFamilyRow *intakeRow(int familyIndex)
{
    for (const IntakeFamilyRow &row : kIntakeRows)
        if (row.family == familyIndex)
            return &row;
    return nullptr;
}

OrderIntake::OrderIntake(const CodeTables &codes, OrderQuery *query, QObject *parent)
    : QObject(parent), m_codes(codes), m_query(query)
{
}

OrderIntake::~OrderIntake()
{
    // A suspended intake goes on to use the members of this object, so its operations are stopped
    // before those members are destroyed.
    m_scope.stop(OpScope::Mode::Now);
}

QStringList OrderIntake::pelmoChoiceEntries()
{
    return {QStringLiteral("4 ventilatoren 8cm"),  QStringLiteral("8 ventilatoren 8cm"),
            QStringLiteral("12 ventilatoren 8cm"), QStringLiteral("4 ventilatoren 12cm"),
            QStringLiteral("8 ventilatoren 12cm"), QStringLiteral("12 ventilatoren 12cm")};
}

// Gives one reference per choice entry, in the same order, because the number of the pressed
// button later serves as the index into this list.
QStringList OrderIntake::readPelmoReferences(const QString &path)
{
    const IniFile ini(path);
    QStringList references;
    for (const QString &entry : pelmoChoiceEntries())
        references.append(ini.readString(kPelmoUnitsSection, entry).trimmed());
    return references;
}

QString OrderIntake::readControlPanelPartNumber(const QString &deviceTypeFile, const QString &familyCode)
{
    return IniFile(deviceTypeFile).readString(kControlPanelSection, familyCode).trimmed();
}

// Both configure modes start with configuring only and auto mode off; the bare mode also turns off
// the automatic TO number and hides the order entry. Any other mode leaves the switches as they
// stand.
void OrderIntake::applyOperatingMode(OperatingMode mode)
{
    if (mode == OperatingMode::kProductionDatabaseConfigure || mode == OperatingMode::kProductionConfigure) {
        m_view.autoMode = false;
        m_view.enkelConfig = true;
    } else if (mode == OperatingMode::kProductionBare) {
        m_view.autoMode = false;
        m_view.enkelConfig = false;
        m_view.toAuto = false;
        m_view.orderEntryVisible = false;
    }
    m_databaseInUse = mode.usesProductionDatabase();
    update();
}

void OrderIntake::setOrderNr(const QString &text)
{
    m_view.orderNr = text;
    update();
}

void OrderIntake::setConfigCode(const QString &text)
{
    // Codes are kept in upper case, so typed and looked-up codes meet the same comparisons later
    // on.
    m_view.configCode = text.toUpper();
    update();
}

void OrderIntake::setToNumber(const QString &text)
{
    m_view.toNumber = text.toUpper();
    update();
}

void OrderIntake::setAutoMode(bool on)
{
    m_view.autoMode = on;
    update();
}

void OrderIntake::setEnkelConfig(bool on)
{
    m_view.enkelConfig = on;
    update();
}

void OrderIntake::setToAuto(bool on)
{
    m_view.toAuto = on;
    update();
}

void OrderIntake::OrderNrKeyUp(int key)
{
    // The returned task is not awaited. A QCoro task starts running at the call, so the look-up
    // goes on after this handler returns.
    if (key == kEnterKey)
        BitBtn8Click();
}

// Looks up the configuration code of the order, takes over the TO number the query found with it,
// then hands over to StartClick. Without a query the code stays empty and StartClick ends at its
// length check.
QCoro::Task<void> OrderIntake::BitBtn8Click()
{
    // The earlier intake is stopped before the new token is taken, so that a second scan replaces
    // the first and does not run beside it.
    m_scope.stop();
    const StopToken stop = m_scope.token();
    // Cleared ahead of the check below, which reads this field too: a TO number of the previous
    // order must not block this one.
    m_view.toNumber.clear();
    m_view.toNumberColour = FieldColour::White;
    update();
    if (refusedUnfitValue())
        co_return;

    QString code;
    if (m_query) {
        // The query keeps its TO number between calls. Emptied here, it cannot pass the number of
        // the previous order on when this look-up finds none.
        m_query->setToNumber(QString());
        m_query->setToAuto(m_view.toAuto);
        auto task = lookup(QStringLiteral("MXC_BESTELREF"), int(LookupKind::ConfigCode), stop);
        code = co_await task;
        // After a stop the view may already belong to a newer intake, so nothing is written to it
        // from here on.
        if (stop.stopRequested())
            co_return;
        m_view.toNumber = m_query->toNumber().toUpper();
    }
    // An empty answer also replaces the old code, so an order that is not found cannot start the
    // product of the order before it.
    m_view.configCode = code.toUpper();

    if (!m_view.toNumber.isEmpty()) {
        if (!isSafeToNumber(m_view.toNumber)) {
            // Never taken as part of a path: it could name a file outside the TO-number folder.
            PromptService::instance().ask(
                Prompt::message(kUnsafeToCaption,
                                QStringLiteral("TO nummer \"%1\" wordt niet gebruikt: alleen letters, cijfers, - en _ "
                                               "zijn toegestaan")
                                    .arg(m_view.toNumber),
                                Dialogs::Ok, Dialogs::Icon::Warning));
        } else if (QFileInfo::exists(toNumberFilePath(m_view.toNumber, m_toFolder))) {
            m_view.toNumberColour = FieldColour::Lime;
        }
    }
    update();
    // StartClick stops the scope and takes a token of its own, so the token held here is of no use
    // after this call.
    auto start = StartClick();
    co_await start;
}

// Returns true when a value was refused and the caller has to end. Only the first unfit field, in
// the order of the list, is reported, so the operator sees one message at a time.
bool OrderIntake::refusedUnfitValue()
{
    using Id = LineMessages::Id;
    const LineMessages &words = m_messages ? *m_messages : LineMessages::designed();
    const std::pair<Id, const QString *> fields[] = {{Id::FieldOrderNr, &m_view.orderNr},
                                                     {Id::FieldConfigCode, &m_view.configCode},
                                                     {Id::FieldToNumber, &m_view.toNumber}};
    for (const auto &[name, value] : fields) {
        // The whole message in the line's words: the field, the refusal and why.
        const QString why = words.unfitReason(*value);
        if (why.isEmpty())
            continue;
        PromptService::instance().ask(Prompt::message(words.text(Id::UnfitCaption),
                                                      words.text(Id::UnfitInput).arg(words.text(name), why),
                                                      Dialogs::Ok, Dialogs::Icon::Warning));
        return true;
    }
    return false;
}

void OrderIntake::ConfigCodeKeyUp()
{
    // Runs for every key, so each key stops the intake of the previous one. Codes under seven
    // characters end there without a message.
    StartClick();
}

QCoro::Task<QString> OrderIntake::lookup(QString characteristic, int kind, StopToken stop)
{
    // An empty text stands for no query, for a stop and possibly for no answer. Callers must
    // therefore check their token before they treat it as an answer.
    if (!m_query || stop.stopRequested())
        co_return QString();
    auto task = m_query->lookupWithRetries(m_view.orderNr, characteristic, LookupKind(kind), stop);
    QString value = co_await task;
    co_return stop.stopRequested() ? QString() : value;
}

// Shows the entries as buttons and returns the value at the position of the pressed one: button 1
// with kTypeValues gives "T02". No answer gives an empty text, and so does a button past the end
// of values, because QStringList::value does not fail on a bad index.
QCoro::Task<QString> OrderIntake::choose(QString caption, QStringList entries, QStringList values, StopToken stop)
{
    Prompt prompt;
    prompt.caption = caption;
    prompt.buttons = entries;
    auto task = PromptService::instance().ask(prompt, stop);
    const PromptOutcome outcome = co_await task;
    if (!outcome.answered())
        co_return QString();
    co_return values.value(outcome.button);
}

// Shows the code error and wipes what the panels showed of the previous product, so that no old
// mode or sensor stays beside a refused code. An empty problem means the code itself was not
// found.
void OrderIntake::refuseCode(const QString &problem)
{
    m_view.codeErrorVisible = true;
    m_view.codeProblem = problem;
    m_view.panelMode.clear();
    m_view.panelToestel.clear();
    m_view.bed = m_view.geenBed = FieldColour::White;
    m_view.room = m_view.geenRoom = FieldColour::White;
    m_view.water = FieldColour::White;
    m_view.geenWater = FieldColour::Red;
    update();
}

void OrderIntake::showPage(int page)
{
    // The page is stored and the view updated before the signal goes out, so a receiver that reads
    // the view finds the new page.
    m_view.page = page;
    update();
    Q_EMIT pageChosen(page);
}

void OrderIntake::paintSensors()
{
    paintPair(m_product.roomSensor, m_view.room, m_view.geenRoom);
    paintPair(m_product.waterSensor, m_view.water, m_view.geenWater);
}

// The supply question of the families with a supply on their label.
QCoro::Task<bool> OrderIntake::supplyIsJa(StopToken stop)
{
    // Reset before the wait, so that a look-up that is stopped leaves no 230 V mark behind.
    m_product.supply230 = false;
    m_product.label.sticker230 = false;
    auto task = lookup(QStringLiteral("MXC_VOEDING"), int(LookupKind::Supply), stop);
    const QString answer = co_await task;
    // Only a lower-case "ja" counts. An empty text after a stop reads as no, which is why the
    // caller checks the token before it uses the result.
    co_return answer == u"ja";
}

// Fills in what depends on the family: type, power, supply and the PE codes. It returns true when
// StartClick may go on, and false after a stop, a refused PE reference or a family without an
// intake row.
QCoro::Task<bool> OrderIntake::handleFamily(QString familyCode, StopToken stop)
{
    const FamilyInfo *family = familyByCode(familyCode);
    if (!family)
        co_return true; // an unknown family changes nothing here
    const IntakeFamilyRow *row = intakeRow(family->index);
    if (!row) {
        // FamilyInfo::Reach::OrderNumber (NV): nothing but the order number selected for the next scan.
        Q_EMIT orderNrSelected();
        co_return false;
    }
    ProductLabelFields &label = m_product.label;
    const bool pelmo = family->index == FamilyPE;
    m_view.panelToestel = QLatin1StringView(row->toestel);
    m_view.bedEnabled = row->bedEnabled;
    // PE turns to its page before the type is looked up; the choice window may follow while that
    // page is showing.
    if (pelmo) {
        showPage(FamilyPE);
        Q_EMIT orderNrSelected();
    }

    auto typeTask = lookup(QLatin1StringView(row->typeKey), int(LookupKind::Type), stop);
    // For PE the looked-up or chosen text is a purchase reference and goes to peReference, so
    // label.type stays untouched.
    QString &type = pelmo ? label.peReference : label.type;
    type = co_await typeTask;
    if (stop.stopRequested())
        co_return false;
    // With order number 123 and auto mode on, SO and DV use the looked-up type without asking;
    // with auto mode off they ask only when enkelConfig is set. PE does not look at the order
    // number here.
    const bool askType = row->choice == IntakeFamilyRow::Choice::WithoutOrderType
                             ? m_view.orderNr.isEmpty() || (m_view.enkelConfig && !m_view.autoMode)
                             : row->choice == IntakeFamilyRow::Choice::WithoutAuto && !m_view.autoMode;
    if (askType) {
        update();
        QStringList values;
        if (pelmo) {
            values = m_pelmoReferences;
            // Filled up with empty texts so that each button has a value even when no references,
            // or too few, were read.
            while (values.size() < row->entries.size())
                values.append(QString());
        } else {
            values = row->values;
        }
        auto choice = choose(QLatin1StringView(row->choiceCaption), row->entries, values, stop);
        type = co_await choice;
        if (stop.stopRequested())
            co_return false;
    }
    // Taken after the choice, so a type picked by the operator decides the power and not the one
    // it replaced.
    label.power = row->power(label.type);
    // Only KV and SO have a default supply, so only they do the supply look-up. For SO a "ja"
    // gives 240Vac and anything else 24VDC.
    if (row->supplyDefault) {
        auto supplyTask = supplyIsJa(stop);
        const bool ja = co_await supplyTask;
        if (stop.stopRequested())
            co_return false;
        m_product.supply230 = ja;
        label.sticker230 = ja;
        label.supply = ja ? QStringLiteral("240Vac") : QLatin1StringView(row->supplyDefault);
    }
    if (pelmo) {
        const QString &ref = label.peReference;
        // The codes sit at fixed places: from ABCDEFGHIJKLMNOPQRSTU come prefix ABCD, width JKL,
        // fan type MN and control type TU. left and mid return less or nothing on a short
        // reference, without failing.
        m_product.peTypePrefix = ref.left(4);
        m_product.peWidthCode = ref.mid(9, 3);
        m_product.peFanTypeCode = ref.mid(12, 2);
        m_product.peControlTypeCode = m_product.peTypePrefix == u"HVEW" ? QStringLiteral("02") : ref.mid(19, 2);
        // Only control type 02 goes on. A missing or short reference without the HVEW prefix ends
        // here as well, because its control type is empty.
        if (m_product.peControlTypeCode != u"02") {
            m_view.codeErrorVisible = true;
            showPage(0);
            co_return false;
        }
    }
    // Set last, so a PE reference refused above leaves the product without its family.
    m_product.familyIndex = family->index;
    m_product.familyCode = familyCode;
    co_return true;
}

// Goes from code to started product: check the code, reset the product, handle the family, apply
// mode and submode, read the settings, show the page and, if fitted, have the control panel
// mounted. Every early return leaves productStarted unsent.
QCoro::Task<void> OrderIntake::StartClick()
{
    m_scope.stop();
    const StopToken stop = m_scope.token();
    // A copy, because typing can change the field in the view while this coroutine waits.
    const QString code = m_view.configCode;
    // Every intake decides its page anew (the same family twice turns the page twice).
    m_view.page = 0;
    // Seven characters are the least that include the mode digit, which is at index 6.
    if (code.size() < 7)
        co_return;
    if (refusedUnfitValue())
        co_return;
    if (!m_codes.findExpertCode(code)) {
        // With no code to find at all, the device-type file is what is wrong, not the code.
        refuseCode(m_codes.fileProblem());
        co_return;
    }
    m_view.codeErrorVisible = false;
    // Nothing of the product before may reach this one: its label texts above all, which a family that does
    // not set them would otherwise print as its own.
    m_product = ProductState{};
    m_view.codeProblem.clear();
    m_product.orderNr = m_view.orderNr;
    m_product.toNumber = m_view.toNumber;
    m_product.configCode = code;
    m_product.enkelConfig = m_view.enkelConfig;
    m_product.toNumberFile = toNumberFilePath(m_view.toNumber, m_toFolder);
    // An empty path tells the later steps that the order has no TO file.
    if (!QFileInfo::exists(m_product.toNumberFile))
        m_product.toNumberFile.clear();
    update();

    if (code.size() >= 8) {
        // In ABCDSO12 the family is SO at index 4 and 5, the mode digit 1 at index 6 and the
        // submode digit 2 at index 7. A code of seven characters skips this step and keeps the
        // family index of a fresh ProductState.
        auto family = handleFamily(code.mid(4, 2), stop);
        const bool goOn = co_await family;
        if (!goOn || stop.stopRequested())
            co_return;
    }
    // Read only now, because handleFamily sets it.
    const int familyIndex = m_product.familyIndex;
    ProductLabelFields &label = m_product.label;
    // The default for SO and DV; mode 7 replaces it further down.
    if (familyIndex == FamilySO || familyIndex == FamilyDV)
        label.bmsBox = kNotConnected;

    // Mode from position 7.
    const std::optional<int> mode = code.size() >= 7 ? modeDigitValue(code.at(6)) : std::nullopt;
    m_view.roomEnabled = false;
    if (mode) {
        // The digit is the index into the mode table, while modeNumber is the number listed there,
        // so the two need not be equal. Both are kept.
        const ModeInfo &info = modes()[size_t(*mode)];
        m_product.modeDigitValue = *mode;
        m_product.modeNumber = QString::number(info.modeNumber);
        m_view.panelMode = QString::fromLatin1(info.panelText);
        m_product.roomSensor = roomSensorShown(familyIndex, *mode);
        m_product.waterSensor = waterSensorShown(*mode);
        paintSensors();
        // Mode 0 overwrites the type on the label after the power was derived from it, so a demo
        // product keeps the power of its real type. PE gets a caption instead, because its
        // label.type is not filled.
        if (*mode == 0 && familyIndex != FamilyKV) {
            if (familyIndex == FamilyPE)
                label.caption = QStringLiteral("Pelmo DEMO");
            else
                label.type = QStringLiteral("DEMO");
        }
        if (*mode == 7) {
            m_view.roomEnabled = true;
            if (familyIndex == FamilySO || familyIndex == FamilyDV)
                label.bmsBox = QStringLiteral("0-10V input");
        }
    } else {
        // A character that is no mode digit counts as mode 1, and the sensor fields are not
        // repainted.
        m_product.modeNumber = QStringLiteral("1");
        m_product.modeDigitValue = 1;
    }

    // Submode from position 8; a character outside the table leaves the panel setting as it was.
    if (code.size() >= 8) {
        m_product.submodeDigit = code.at(7);
        if (const auto sub = submodeSetting(familyIndex, code.at(7))) {
            m_product.controlPanelFitted = sub->controlPanelFitted;
            m_product.submodeValue = sub->submodeValue;
        }
    }
    m_view.bed = m_product.controlPanelFitted ? FieldColour::Lime : FieldColour::White;
    m_view.geenBed = m_product.controlPanelFitted ? FieldColour::White : FieldColour::Red;

    if (!m_codes.findExpertCode(code)) {
        refuseCode(m_codes.fileProblem());
        co_return;
    }
    const FamilyInfo *familyInfo = familyByIndex(familyIndex);
    // This guards the pointer too: familyInfo is dereferenced below only when sequenced is true.
    // Families without a sequence have no settings read.
    const bool sequenced = familyInfo && familyInfo->hasSequence();
    // A product whose settings files cannot give it its plan or firmware version would be programmed with
    // nothing of its order and still pass: it does not start, and the operator is told what is missing where.
    const FamilySettings settings =
        !sequenced ? FamilySettings{}
                   : readFamilySettings(m_product.toNumberFile, m_codes.path(), *familyInfo,
                                        m_product.peWidthCode, m_product.peFanTypeCode);
    if (!settings.ok()) {
        // PE has turned to its page by now, so the page is taken back before the problems are
        // shown.
        m_view.page = 0;
        refuseCode(settings.problems.join(u'\n'));
        PromptService::instance().ask(
            Prompt::message(kSettingsCaption, settings.problems.join(u'\n'), Dialogs::Ok, Dialogs::Icon::Critical));
        co_return;
    }
    m_view.codeErrorVisible = false;
    showPage(familyIndex);
    // Comes before the return below, so families without a sequence get their label fields too.
    Q_EMIT labelFieldsReady(m_product);

    if (!sequenced)
        co_return;
    // The test clock starts here: mounting the control panel counts in the product's test time.
    m_product.intakeMs = Clock::instance().nowMs();
    if (m_product.controlPanelFitted) {
        Prompt prompt;
        prompt.caption = kControlPanelCaption;
        // Every family has the fourth step; only SO and DV have a picture of it.
        const QStringList lines{QStringLiteral("1) Verbind de stekker"), QStringLiteral("2) Schuif de print in het doosje"),
                                QStringLiteral("3) de kabel moet in het ronde gat"), QStringLiteral("4) krulsnoer monteren")};
        prompt.text = lines.join(u'\n');
        // With a single button every answer means the panel is mounted. A prompt closed without an
        // answer ends the intake and the product does not start.
        prompt.buttons = {kControlPanelButton};
        prompt.presenter = kControlPanelPresenter;
        prompt.detail = m_product.familyCode;
        prompt.reference = readControlPanelPartNumber(m_codes.path(), m_product.familyCode);
        // A panel left empty would look like a part without a number: say where the number belongs.
        if (prompt.reference.isEmpty())
            prompt.reference = QStringLiteral("Onderdeelnummer ontbreekt: [%1] %2= in %3")
                                   .arg(kControlPanelSection, m_product.familyCode,
                                        QFileInfo(m_codes.path()).fileName());
        auto ask = PromptService::instance().ask(prompt, stop);
        const PromptOutcome outcome = co_await ask;
        if (!outcome.answered() || stop.stopRequested())
            co_return;
    }
    // Configuring only skips the fan checks: it starts where the supply and the PC link are plugged in.
    const FamilyProfile *profile = familyProfile(familyIndex);
    // With configuring only, the four families with a profile start on page 3, where the supply
    // and link step stands in each table; otherwise the sequence starts on page 1.
    Q_EMIT productStarted(m_product,
                          m_product.enkelConfig && profile ? profile->stepOf(SequenceStep::Kind::SupplyAndLink) : 1);
}

} // namespace vc
