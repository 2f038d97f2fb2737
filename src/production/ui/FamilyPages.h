#pragma once
// The family pages of the production window, in page order after "Start": one per FamilyIndex (SO 1, DV 2,
// MI 3, NV 4, PE 5, KV 6). The frame makes each page empty; a family's sequence page is built into it by
// the builder its table entry names, which also registers the page's translatable controls (the language
// file is read after every page is built) and its INF activity lamp.

#include <QWidget>

#include <span>

namespace vc {

class TProductie;
class TranslatableTexts;

struct FamilyPageHost
{
    TProductie &frame;
    int familyIndex;
    QWidget *page;             // the page of PageControl1, empty, without a layout
    TranslatableTexts &texts;  // register every translatable control here
};

using FamilyPageBuilder = void (*)(FamilyPageHost &host);

struct FamilyPageEntry
{
    int familyIndex;
    const char *objectName; // of the page
    const char *caption;    // its tab
    FamilyPageBuilder build; // nullptr: the page stays empty
};

// SO, DV, MI, NV, PE, KV.
std::span<const FamilyPageEntry> familyPages();

} // namespace vc
