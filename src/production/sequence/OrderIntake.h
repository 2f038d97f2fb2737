#pragma once
// Order intake on the production window's Start page: the operator scans an order number (looked up in the
// production database for its configuration code and TO number) or types the code itself; intake checks the
// code against the existing codes, works out family, type, power, supply, mode, submode and fitted sensors,
// asks for a type where the database has none, asks the operator to mount the control panel when one is
// fitted, and hands the product to its family's sequence.
//
//   OrderNrKeyUp(Enter) / BitBtn8Click
//        |-- look up "MXC_BESTELREF" (retries) -> ConfigCode, TONummer (lime when its file exists)
//        v
//   ConfigCodeKeyUp / StartClick (every key release: a new intake, the one before it is ended)
//        |-- < 7 characters ----------------------------------------------> nothing
//        |-- not an existing code ----------------------------------------> error panel
//        |-- family: type lookup / choice window, power, supply ---------> (NV: select the order; stop)
//        |-- mode, submode, bed and sensor panels
//        |-- SO DV MI PE: control-panel prompt when fitted --------------> productStarted(step 1, or 3)
//        '-- KV: its page, nothing starts
//
// The view shows IntakeView and forwards the operator's edits and clicks; questions (type choices, the
// control-panel prompt, messages) go through the PromptService, so tests answer them by script.

#include "common/FieldColour.h"
#include "common/OpScope.h"
#include "common/OperatingMode.h"
#include "production/sequence/ProductState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

namespace vc {

class LineMessages;

class CodeTables;
struct IntakeFamilyRow;
class OrderQuery;
class PromptService;

struct IntakeView
{
    QString orderNr;
    QString configCode;
    QString toNumber;
    FieldColour toNumberColour = FieldColour::White;
    bool autoMode = true;    // "Auto" (CheckBox1)
    bool enkelConfig = false; // "Enkel configureren"
    bool toAuto = true;      // "Auto" beside the TO number
    bool orderEntryVisible = true;
    bool codeErrorVisible = false; // "ERROR code bestaat niet "
    // What the error panel says instead of its own text: a device-type file without codes, or the settings
    // files missing what the product needs (file, section, key). Empty: the code itself was refused.
    QString codeProblem;
    QString panelToestel;
    QString panelMode;
    FieldColour bed = FieldColour::White;
    FieldColour geenBed = FieldColour::White;
    bool bedEnabled = true;
    FieldColour room = FieldColour::White;
    FieldColour geenRoom = FieldColour::White;
    bool roomEnabled = false;
    FieldColour water = FieldColour::White;
    FieldColour geenWater = FieldColour::White;
    // Page of the production window intake chose last: 0 Start, else the FamilyIndex.
    int page = 0;
    // The product summary shows only while the code has exactly eight characters.
    bool configPanelVisible() const { return configCode.size() == 8; }
};

// The intake row of a family; nullptr for NV (and anything that is not a family).
const IntakeFamilyRow *intakeRow(int familyIndex);

class OrderIntake : public QObject
{
    Q_OBJECT
public:
    static constexpr int kEnterKey = 13;
    static inline const QString kChoiceSo = QStringLiteral("Selecteer Solen toestel type");
    static inline const QString kChoiceDv = QStringLiteral("Duvan Selection Formulier");
    static inline const QString kChoicePe = QStringLiteral("PelmoFormSelectie");
    static inline const QString kControlPanelCaption = QStringLiteral("Monteer het bedieningspaneel");
    static inline const QString kControlPanelButton = QStringLiteral("OK ga verder");
    // The window that shows the control-panel prompt, with its pictures.
    static inline const QString kControlPanelPresenter = QStringLiteral("TBedieningspaneel");
    static inline const QString kUnsafeToCaption = QStringLiteral("Attention!");
    static inline const QString kUnfitValueCaption = QStringLiteral("Ongeldige invoer");
    static inline const QString kSettingsCaption = QStringLiteral("Attention!");

    // codes: the existing codes; query: the order lookups (nullptr without a database window). Not owned.
    OrderIntake(const CodeTables &codes, OrderQuery *query, QObject *parent = nullptr);
    ~OrderIntake() override;

    // The Start page's presets of the production operating modes (9 keeps the defaults).
    void applyOperatingMode(OperatingMode mode);
    void setDatabaseInUse(bool on) { m_databaseInUse = on; }
    // Where TO-number files are: the network TO folder with the database, else "000_TONUMMERS".
    void setToNumberFolder(const QString &folder) { m_toFolder = folder; }
    // The six unit type references the Pelmo choice offers (installation data).
    void setPelmoReferences(const QStringList &references) { m_pelmoReferences = references; }
    // The words of the refusal of an unfit value, in the line's language; unset: as designed.
    void setMessages(const LineMessages *messages) { m_messages = messages; }
    const QStringList &pelmoReferences() const { return m_pelmoReferences; }
    static QStringList pelmoChoiceEntries();
    // The installation's file of those references, in the ini folder: section "PELMOUNITS", one key per entry
    // of the Pelmo choice ("8 ventilatoren 12cm=HVEP-PEL-12012-000002").
    static inline const QString kPelmoUnitsFile = QStringLiteral("PELMOUNITS.ini");
    static inline const QString kPelmoUnitsSection = QStringLiteral("PELMOUNITS");
    // The references in the order of pelmoChoiceEntries(); empty where the file names none (a missing file
    // gives six empty ones, and a unit picked without a reference is refused by its control type).
    static QStringList readPelmoReferences(const QString &path);
    // The control panel's part number the control-panel window shows, per family, in the device-type file:
    // section "BEDIENINGSPANEEL", key the family code ("SO=..."). Empty when the file names none.
    static inline const QString kControlPanelSection = QStringLiteral("BEDIENINGSPANEEL");
    static QString readControlPanelPartNumber(const QString &deviceTypeFile, const QString &familyCode);

    const IntakeView &view() const { return m_view; }
    const ProductState &product() const { return m_product; }

    // The operator's edits (the code and TO number edits are upper-case).
    void setOrderNr(const QString &text);
    void setConfigCode(const QString &text);
    void setToNumber(const QString &text);
    void setAutoMode(bool on);
    void setEnkelConfig(bool on);
    void setToAuto(bool on);

    void OrderNrKeyUp(int key);
    QCoro::Task<void> BitBtn8Click();
    // Every key release in the code edit: a new intake (the running one ends).
    void ConfigCodeKeyUp();
    QCoro::Task<void> StartClick();

    // Ends a running intake (the window closes).
    void cancel() { m_scope.stop(); }

Q_SIGNALS:
    void changed();
    // A SO, DV, MI or PE product is ready for its sequence at firstStep (1, or 3 configuring only).
    void productStarted(const vc::ProductState &product, int firstStep);
    // The view selects the whole order number (ready for the next scan).
    void orderNrSelected();
    // Intake turns the production window to a page (0 Start, else the FamilyIndex), once, as it decides;
    // between such moments the page is the operator's.
    void pageChosen(int page);
    // The label texts of the product's family are complete (before any question about mounting): the
    // label window's page gets them, with every field the family does not set back to its design text, and
    // the special label is off until the product's own settings turn it on (a booster after a product with a
    // special label must not print that product's serial number on its own).
    void labelFieldsReady(const vc::ProductState &product);

private:
    QCoro::Task<bool> handleFamily(QString familyCode, StopToken stop);
    QCoro::Task<bool> supplyIsJa(StopToken stop);
    QCoro::Task<QString> lookup(QString characteristic, int kind, StopToken stop);
    QCoro::Task<QString> choose(QString caption, QStringList entries, QStringList values, StopToken stop);
    void refuseCode(const QString &problem = QString());
    // Order number, code and TO number go into records and INI files as one line of Windows-1252 text: a
    // value with a line break, a control character or a character the code page lacks is refused with the
    // reason (true) rather than written with lines of its own or '?' in it.
    bool refusedUnfitValue();
    void showPage(int page);
    void paintSensors();
    void update() { Q_EMIT changed(); }

    const CodeTables &m_codes;
    OrderQuery *m_query;
    bool m_databaseInUse = false;
    QString m_toFolder;
    const LineMessages *m_messages = nullptr;
    QStringList m_pelmoReferences;
    IntakeView m_view;
    ProductState m_product;
    // Last member: a new key release or the window going ends the running intake first.
    OpScope m_scope;
};

} // namespace vc
