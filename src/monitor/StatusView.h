#pragma once
// The mapping from a unit's information listing to the live monitor's displays: the picture page (mode
// switch digit, supply, sensor and control-panel pictures, level lights), the "Processor info" page, the
// booster status panel and the setting view. Plain functions of the unit record; the window only applies
// the DisplayUpdate they return.

#include "monitor/DisplayUpdate.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace vc {

struct DeviceState;
struct UnitRecord;

class StatusView
{
public:
    // The controls of the "Processor info" panels Panel1, Panel3 and Panel4, in the order the live-data log
    // writes them as columns (header = name without its first three letters).
    static const QStringList &processorInfoColumns();
    // Which of the three panels a column lives in (0: Panel1, 1: Panel3, 2: Panel4).
    static int processorInfoPanel(int column);
    // The caption shown beside a display field; empty when the field has none.
    static QString caption(const QString &objectName);

    // Every field the live monitor drives, as it looks before the first tick.
    static DisplayState designState(int mode);
    // The value displays as they look while no value of the unit is known (as before the first tick):
    // texts "-", version "N/A", pictures, lights, warnings and setting panels hidden or blank.
    static DisplayUpdate unknownValues();

    // Booster service mode, link up: is the connected unit a booster with its mode switch on 8? Other modes:
    // the controller panel instead of the booster panel.
    static DisplayUpdate identityCheck(const DeviceState &state, int mode);

    // The normal view of one tick (after the identity check). `shown` is what the displays show now: copied
    // texts and blinking colours are taken from it.
    struct Normal
    {
        DisplayUpdate display;
        // The fan-system marker on the booster settings page: 0 hidden, 1 or 2 level with that fan row.
        int fanMarkerRow = 0;
    };
    static Normal normalView(const DeviceState &state, const UnitRecord &unit, bool blinkPhase,
                             const DisplayState &shown);

    // The setting view of one tick (the unit is in one of its setting states). normalViewShown is the live
    // monitor's flag: true clears the sub-panels once, and it is false afterwards.
    static DisplayUpdate settingView(const UnitRecord &unit, bool &normalViewShown);

    // The "Processor info" texts, in log-column order, that a normal-view tick would show for the unit at
    // currentAddress now (identity and RF-coupled fields included). Computed from the state, so a replayed
    // listing logs its own values rather than those of the last tick. Empty texts when there is no unit
    // record at currentAddress.
    static QList<QPair<QString, QString>> processorInfoFields(const DeviceState &state);
    // The same texts as a log line's columns: each in Windows-1252 followed by a TAB, appended to out. A
    // replay logs tens of thousands of listings a second; this makes no text of its own per column.
    static void appendProcessorInfoLine(const DeviceState &state, QByteArray &out);
    // The same texts taken from what the displays show.
    static QList<QPair<QString, QString>> processorInfoFields(const DisplayState &shown);
};

} // namespace vc
