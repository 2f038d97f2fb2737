#pragma once
// The board stations' step pictures: the bare board on its test jig, drawn with what the operator does on
// that page (cables, the min and plus buttons, the DIP switch, the sensors, the 0-10 V loop, the lights, the
// control panel). Painted rather than shipped: a site that has photographs of its own jig puts them in the
// template folder and they are shown instead (see BoardStationForm).

#include <QImage>
#include <QSize>

namespace vc::stationart {

enum class JigStep {
    Cables,       // tester cables connected, Start
    Buttons,      // min (-), then plus (+)
    DipSwitch,    // the rotary DIP switch turned from 0 to 8
    Sensors,      // the two sensor inputs at 15 and 40 deg C
    AnalogLoop,   // 0-10 V out wired back to the analog input
    Leds,         // every light on; min (-) held for a second
    PanelLeds,    // 1) the control panel's three lights
    PanelButton,  // 2) its button pressed
};

// booster: the fan booster's board (no DIP switch, a fan connector) instead of the controller board.
QImage jigPicture(JigStep step, bool booster, QSize size = QSize(400, 300));

// The picture of page index 0..6 of the self-test pages; the control panel's page has two.
JigStep jigStepOfPage(int index, bool second = false);

} // namespace vc::stationart
