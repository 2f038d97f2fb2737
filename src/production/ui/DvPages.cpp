// The DV (Duvan) family page. Its buttons keep the names the language files know them by, which do not follow
// the step numbers (its steps in FamilyProfile.cpp name them), and its programming page has the relay box's
// test buttons.

#include "link/LinkSession.h"
#include "link/PcFrames.h"
#include "production/core/ConfigCode.h"
#include "production/ui/FamilyPages.h"
#include "production/ui/FamilyStepPage.h"
#include "production/ui/TProductie.h"

#include <QPushButton>

namespace vc {

const FamilyPageLayout &dvPageLayout()
{
    static const FamilyPageLayout entry{FamilyDV,      "DV",  "DV", "TODV", familyProfile(FamilyDV)->steps, false, false,
                                        "SetModeButtonCorrect", "SetSensorList", "BitBtn18"};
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
