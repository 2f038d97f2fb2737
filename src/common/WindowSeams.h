#pragma once
// What the program's windows offer each other. A window that others use implements one of these small
// interfaces; the window registry (AppWindows) hands out typed references to them. Nobody finds another
// window's widgets by object name: object names are identities (language file, log columns), not a way
// to reach other code.

#include "common/OpScope.h"
#include "common/OperatingMode.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace vc {

// The production window, as the main window and the connection start-up see it.
class ProductionWindowSeam
{
public:
    // The presets an operating mode gives the production window as it starts.
    struct ModeOptions
    {
        OperatingMode mode;
        bool databaseEnabled = false;
        // Unset leaves the window's own choice.
        std::optional<bool> productionAuto; // "CheckBox1"
        std::optional<bool> enkelConfig;
        std::optional<bool> toAuto;
        // The bare line has no order entry.
        bool hideOrderEntry = false;
    };

    virtual ~ProductionWindowSeam() = default;
    // Applies the mode's presets (before the window is first shown).
    virtual void applyModeOptions(const ModeOptions &options) = 0;
    // Shows the window on its start page with its own timer running (the main window's "Production").
    virtual void openProduction() = 0;
    // The unit's firmware version as the live monitor decoded it ("FW V :").
    virtual void showUnitVersion(const QString &text) = 0;
    // Whether it is on screen (the main window's polling stands aside while it is).
    virtual bool isProductionShown() const = 0;
};

// A stand-alone test station's window (booster board, controller board, activator unit).
class StationWindowSeam
{
public:
    virtual ~StationWindowSeam() = default;
    virtual void openStation() = 0;
};

// The UID tool: the RF coupling state of the connected unit.
class UidWindowSeam
{
public:
    virtual ~UidWindowSeam() = default;
    virtual void showRfCoupled(const QString &text) = 0;
};

// The label window, as order intake, the production sequences, their record writers and the production
// window see it. Intake fills the family page's fields, the record writer adds the product reference and the
// serial number (SerialNumberSource), the sequence sets the special-label mode and texts and finally runs the
// automatic make-and-print and waits for it.
class LabelWindowSeam
{
public:
    // The window's pages in their fixed order.
    enum class Page { Solen = 0, Duvan = 1, Mirat = 2, NirvelDuvan = 3, Pelmo = 4, Osnel = 5, Kvb = 6 };
    static constexpr int kPageCount = 7;
    // The page of a product family by FamilyIndex (1 SO .. 5 PE); none for KV (6) and anything else.
    static std::optional<Page> pageOfFamily(int familyIndex)
    {
        if (familyIndex >= 1 && familyIndex <= 5)
            return Page(familyIndex - 1);
        return std::nullopt;
    }
    // The page whose fields order intake fills: the family's page, and for KV the KVB page (whose label
    // the operator makes by hand).
    static std::optional<Page> fieldsPageOfFamily(int familyIndex)
    {
        if (familyIndex == 6)
            return Page::Kvb;
        return pageOfFamily(familyIndex);
    }

    // The fields callers fill. A page without the field ignores it (SO has no article code, PE no type).
    enum class Field {
        FamilyCaption,    // fixed on most pages; PE's reads "Pelmo DEMO" in demo production
        Type,             // the unit type ("DEMO" in demo production)
        ProductReference, // the configuration code
        SerialNumber,
        Power,
        SupplyVoltage,
        BmsBox,           // "Not connected" / "0-10V input"
        ArticleCode,      // PE: the unit type reference
    };
    // The special label's edit boxes E1, E2, E4 and E5 (E3 takes no part).
    struct SpecialLabelTexts
    {
        QString name;       // E1 -> T1
        QString configCode; // E2 -> T2
        QString maxPower;   // E4 -> T4
        QString voltage;    // E5 -> T5
        bool operator==(const SpecialLabelTexts &) const = default;
    };

    struct AutoPrint
    {
        int familyIndex = 0; // selects the page unless the special-label mode is set; KV takes no step
        // Read at every step of the sequence once printing is done: true ("Enkel configureren" checked)
        // finishes as "Printing OK" does, false leaves the window open for the operator.
        std::function<bool()> finishWithoutOperator;
    };
    enum class AutoPrintEnd {
        Finished, // the window was hidden ("Printing OK" or finished by itself)
        Stopped,  // the caller's stop token ended the wait; the window stays as it is
    };

    virtual ~LabelWindowSeam() = default;

    virtual void setField(Page page, Field field, const QString &text) = 0;
    virtual QString field(Page page, Field field) const = 0;
    // The 230 V sticker of the SO and KVB labels (mains-fed units).
    virtual void setMainsStickerVisible(Page page, bool visible) = 0;
    // Every field of the page back to its design text (empty, or the label's fixed text such as the Pelmo
    // caption and supply) and its 230 V sticker hidden: a new product's fields start from here.
    virtual void clearPage(Page page) = 0;

    virtual void setSpecialLabelMode(bool on) = 0;
    virtual bool specialLabelMode() const = 0;
    virtual void setSpecialLabelTexts(const SpecialLabelTexts &texts) = 0;
    virtual SpecialLabelTexts specialLabelTexts() const = 0;
    // T3 of the special label: in special-label mode the record writer's serial number stands there and
    // "Make Label" keeps it.
    virtual void setSpecialSerialNumber(const QString &serial) = 0;

    // Shows the window, runs the automatic sequence and completes when the window is hidden again or the
    // stop token ends the wait. Must not be started again before the first one completed.
    virtual QCoro::Task<AutoPrintEnd> runAutoPrint(AutoPrint request, StopToken stop) = 0;
    // The production window's "LABEL" button: the label window on its special label page.
    virtual void openSpecialLabelPage() = 0;
};

} // namespace vc
