#pragma once
// Registers a widget's text with the language file's registry under its object name. Labels, buttons, check
// boxes and group boxes take part; the page that builds a control registers it, so every page brings its own
// list of translatable controls.

#include <QWidget>

namespace vc {

class TranslatableTexts;

// False (nothing registered) for a widget without a name or of a kind that has no text to translate.
bool addTranslatable(TranslatableTexts &texts, QWidget *widget);

} // namespace vc
