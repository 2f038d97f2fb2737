#pragma once
// The command-line operating mode and the questions the program asks of it. Code asks "is this a station?"
// or "does this mode look orders up in the production database?" here instead of comparing mode numbers,
// so a mode's meaning is written down once.

namespace vc {

class OperatingMode
{
public:
    static constexpr int kCustomer = 1;
    static constexpr int kExpert = 2;
    static constexpr int kDeveloper = 3;
    static constexpr int kProductionDatabase = 9;
    static constexpr int kProductionDatabaseConfigure = 10;
    static constexpr int kProductionConfigure = 11;
    static constexpr int kProductionBare = 12;
    static constexpr int kBoosterStation = 13;
    static constexpr int kControllerStation = 14;
    static constexpr int kActivatorStation = 15;
    static constexpr int kBoosterService = 20;
    // The office's results: the statistics window with its dashboard as the program's window, no unit on a
    // serial line; and the wall board alone, for a screen beside the line.
    static constexpr int kResults = 30;
    static constexpr int kWallBoard = 31;

    // Implicit: a mode number is an operating mode, whatever its value (unknown numbers behave as a
    // customer's service mode does where it matters).
    constexpr OperatingMode(int value = kCustomer) : m_value(value) {}
    constexpr int value() const { return m_value; }
    constexpr operator int() const { return m_value; }

    // 9 to 12: the production window runs the line.
    constexpr bool isProductionLine() const { return m_value >= 9 && m_value <= 12; }
    // 13 to 15: a stand-alone test station.
    constexpr bool isStation() const { return m_value >= 13 && m_value <= 15; }
    // 13 and 14: a board station whose unit reports its self-test steps.
    constexpr bool isBoardStation() const { return m_value == 13 || m_value == 14; }
    constexpr bool isBoosterStation() const { return m_value == kBoosterStation; }
    constexpr bool isControllerStation() const { return m_value == kControllerStation; }
    constexpr bool isActivatorStation() const { return m_value == kActivatorStation; }
    constexpr bool isBoosterService() const { return m_value == kBoosterService; }
    // 30 and 31: results only; no port is opened and no unit is polled.
    constexpr bool isResultsOnly() const { return m_value == kResults || m_value == kWallBoard; }
    // Orders and unit types come from the production database.
    constexpr bool usesProductionDatabase() const { return m_value == 9 || m_value == 10 || m_value == 15; }
    // Production record files are kept (locally and on the network share).
    constexpr bool keepsProductionRecords() const { return m_value == 9 || m_value == 10; }
    // The production window offers order entry (the bare line, 12, has none).
    constexpr bool hasOrderEntry() const { return m_value >= 9 && m_value <= 11; }
    // How long the receiver waits for more bytes of a frame, in ms: stations answer quickly and often.
    constexpr int receiveRoundMs() const { return isStation() ? 100 : 150; }

private:
    int m_value;
};

} // namespace vc
