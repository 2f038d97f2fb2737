// The DV (Duvan) family page. Its buttons keep the names the language files know them by, which do not follow
// the step numbers: the knob button of step 2 is "DVS3GAVERDER", the "OK ga verder" of step 3 "DVS2GAVERDER",
// and so on.

#include "link/LinkSession.h"
#include "link/PcFrames.h"
#include "production/core/ConfigCode.h"
#include "production/ui/FamilyPages.h"
#include "production/ui/FamilyStepPage.h"
#include "production/ui/TProductie.h"

#include <QPushButton>

namespace vc {

namespace {

using K = StepPageLayout::Kind;

constexpr StepPageLayout kSteps[] = {
    {K::GoOn, "Monteer de controller in de Duvan en sluit de 3 polige kabel op de blok aan", nullptr, nullptr,
     "DVS1GAVERDER"},
    {K::KnobButton, "Zet de roterende keuze knop op STAND 0", nullptr, nullptr, "DVS3GAVERDER"},
    {K::GoOn, "Sluit eerst de voeding +24V aan en dan de PC aansluiting", nullptr, nullptr, "DVS2GAVERDER"},
    {K::FanCheck, "Draaien er ventilatoren ?", "DVSTOPFANS", "DVSTOPFANS", "DVS5GAVERDER"},
    {K::GoOn, "Zet de roterende keuze knop op STAND 1", nullptr, nullptr, "BitBtn16"},
    {K::FanCheck, "Draaien de ventilatoren?", "DVSTARTFANS", "DVSTARTFANS", "DVS7GAVERDER"},
    {K::GoOn, "Zet de roterende keuze knop op STAND 0", nullptr, nullptr, "BitBtn17"},
    {K::Programming, "Volg de taken ", nullptr, nullptr, "DVS4GAVERDER"},
    {K::KnobCheck, "Draai met een shroevendraaier aan de mode knop", nullptr, nullptr, "DVS6GAVERDER"},
    {K::Sensor, "1) Verwijder PC verbinding 2) monteer en verbind de water sensor : ", nullptr, nullptr,
     "DVS8GAVERDER"},
    {K::Final, "De PC zal een aantal taken uitvoeren"},
};

} // namespace

const FamilyPageLayout &dvPageLayout()
{
    static const FamilyPageLayout entry{FamilyDV, "DV", "DV", "TODV", kSteps, false, false};
    return entry;
}

void buildDvPage(FamilyPageHost &host)
{
    FamilyStepPage *page = buildFamilyStepPage(host, dvPageLayout());
    // Four hidden buttons on the programming page switch the relay box's outputs by hand, for testing the
    // box itself; the sequence never sends these frames.
    static constexpr struct
    {
        const char *name;
        int relay;
        bool on;
    } kRelayTests[] = {{"BitBtn9", 1, true}, {"BitBtn13", 1, false}, {"BitBtn14", 2, false}, {"BitBtn15", 2, true}};
    QWidget *programming = page->stepPage(8);
    TProductie &frame = host.frame;
    for (const auto &test : kRelayTests) {
        const QString text = pcframe::relay(test.relay, test.on);
        auto *b = new QPushButton(text.mid(13, 4), programming);
        b->setObjectName(QLatin1StringView(test.name));
        b->hide();
        QObject::connect(b, &QPushButton::clicked, programming, [&frame, text] { frame.link().serial().SendFrame(text); });
    }
}

} // namespace vc
