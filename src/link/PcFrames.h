#pragma once
// Every frame the PC sends to the units, the relay box and the activator, built in this one place: a change
// of the protocol is an edit here and nowhere else. The texts are "<" + body + ">" as the line's SendFrame
// takes them (it adds the lead-in and the checksum), except where a comment says the text goes out as it is.
//
// Numbers in a frame are at least three digits, rounded to whole numbers, the sign in front ("007", "-005").
// A command goes to every unit (address 999, kind 'Z') or to one unit by its address and its kind letter.

#include <QString>

namespace vc::pcframe {

struct Destination
{
    int address = 999;
    char kind = 'Z';
    // Every unit on the line.
    static Destination all() { return {}; }
    // The unit that answered last (DeviceState::lastSourceAddress), by the kind letter of its frames; 'Z'
    // while no data frame has been decoded yet.
    static Destination unit(int address, char frameKindChar) { return {address, frameKindChar ? frameKindChar : 'Z'}; }
};

// A number as the frames carry it.
QString number(double value);

// --- EEPROM ---
// Writes value into EEPROM index; the unit answers "<OK>".
QString eepromWrite(int index, double value, Destination to = {});
// Asks for the whole EEPROM listing (indexes 0..999, 999 last).
QString eepromListing(Destination to = {});

// --- The unit's state ---
// The information listing from its start.
QString information();
// The information listing as the live monitor and the production window's link timer poll it.
QString informationPoll();
// The power-on value: the mode knob's position + 19.
QString knobPoll(Destination to);
// The identity answer.
QString identity();
// The stations' wake-up: a board on the jig starts (or goes on with) its self-test.
QString wakeUp();
// Stops the self-test and drops answers the unit has not sent yet.
QString reset();
// A single "Z", sent as it is: nudges a unit that does not answer.
QString nudge();
// Couples the unit with uid to the radio network (couple) or uncouples it, sent without lead-in. site and
// id are three digits, group one letter.
QString coupling(const QString &uid, bool couple, int site, const QString &group, int id);

// --- The relay box and the activator ---
// Relay 1 of the relay box on: the product's supply.
QString supplyOn();
// Relay 1 or 2 of the relay box on or off by hand.
QString relay(int relay, bool on);
// The activator unit's supply, sent as it is.
QString activatorSupply(bool on);

} // namespace vc::pcframe
