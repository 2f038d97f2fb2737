#pragma once
// The code generator of the production window's "Other" page: pick a family, with or without control
// panel, a mode and a submode, and see the configuration code they make, or "GEEN CODE" when that code is
// not an existing one. The page's widgets only show state() and forward clicks here.

#include "production/core/DeviceTypeFile.h"

#include <QStringList>

namespace vc {

enum class PanelShade { White, Lime, Red };

class CodeGenerator
{
public:
    // The tables are read at every step, so a reload or "Write Ini file" shows at once.
    explicit CodeGenerator(const CodeTables &tables) : m_tables(tables) {}

    struct State
    {
        int familyIndex = NoFamily;   // the "Toestel" panel's Tag
        QString familyCaption;        // the "Toestel" panel's caption
        bool controlPanelChoice = false; // "Bediening"/"Geen Bediening" enabled
        PanelShade bedShade = PanelShade::White;
        PanelShade geenBedShade = PanelShade::White;
        bool controlPanelFitted = false;
        QStringList modeItems;
        QStringList submodeItems;
        QString generatedCode;        // the code, or "GEEN CODE"
        PanelShade generatedShade = PanelShade::White;
    };
    const State &state() const { return m_state; }

    // The family buttons (SO .. PE); other indexes are ignored.
    void chooseFamily(int familyIndex);
    // "Bediening" (true) or "Geen Bediening" (false).
    void chooseControlPanel(bool fitted);
    // A click on a mode list item: its first two characters ("1 " .. "F ") give the mode.
    void chooseMode(const QString &item);
    // A click on a submode list item: "1 ", "2 " or "3 " give the digit, 4..6 with a control panel.
    void chooseSubmode(const QString &item);

    static constexpr const char *kNoCode = "GEEN CODE";

private:
    const CodeTables &m_tables;
    State m_state;
    int m_mode = -1;
};

} // namespace vc
