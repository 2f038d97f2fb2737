#pragma once
// What the program's windows offer each other. A window that others use implements one of these small
// interfaces; the window registry (AppWindows) hands out typed references to them. Nobody finds another
// window's widgets by object name: object names are identities (language file, log columns), not a way
// to reach other code.

#include "common/OperatingMode.h"

#include <QString>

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

// The label window, as the production window sees it.
class LabelWindowSeam
{
public:
    virtual ~LabelWindowSeam() = default;
    // The production window's "LABEL" button: the label window on its special label page.
    virtual void openSpecialLabelPage() = 0;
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

} // namespace vc
