#pragma once
// The state colours the views paint with: the settings editor's fields (where the values on the page came
// from) and the production pages' task, question and record panels (working, done, failed). The logic
// decides them by name and the widgets only translate them to pixels, so it lives below every view.

#include <QtGlobal>

#include <optional>

namespace vc {

enum class FieldColour {
    White,      // no unit data
    LightRed,   // connected, not yet read
    LightGreen, // fields equal the unit
    Salmon,     // edited, not yet written
    Yellow,     // value was out of range and clamped; also "working" in the message window
    Lime,       // just written; "done" in the message window and caption
    Red,        // write aborted; "failed" in the message window and caption
    SkyBlue,    // resting colour of the page caption
};

// 0xRRGGBB
constexpr quint32 fieldColourRgb(FieldColour c)
{
    switch (c) {
    case FieldColour::White: return 0xFFFFFF;
    case FieldColour::LightRed: return 0xFF8080;
    case FieldColour::LightGreen: return 0xAAFFAA;
    case FieldColour::Salmon: return 0xEDB9AF;
    case FieldColour::Yellow: return 0xFFFF00;
    case FieldColour::Lime: return 0x00FF00;
    case FieldColour::Red: return 0xFF0000;
    case FieldColour::SkyBlue: return 0xA6CAF0;
    }
    return 0xFFFFFF;
}

// The state colour with this 0xRRGGBB value (callers that speak in pixels, like the live monitor).
constexpr std::optional<FieldColour> fieldColourFromRgb(quint32 rgb)
{
    for (FieldColour c : {FieldColour::White, FieldColour::LightRed, FieldColour::LightGreen, FieldColour::Salmon,
                          FieldColour::Yellow, FieldColour::Lime, FieldColour::Red, FieldColour::SkyBlue})
        if (fieldColourRgb(c) == (rgb & 0xFFFFFF))
            return c;
    return std::nullopt;
}

} // namespace vc
