// The DV (Duvan) family page. Its buttons keep the names the language files know them by, which do not follow
// the step numbers (its steps in FamilyProfile.cpp name them), and its programming page has the relay box's
// test buttons.

#include "link/LinkSession.h"
#include "production/core/ConfigCode.h"
#include "production/ui/FamilyPages.h"
#include "production/ui/FamilyStepPage.h"
#include "production/ui/TProductie.h"

#include <QPushButton>

namespace vc {

const FamilyPageLayout &dvPageLayout()
{
    static const FamilyPageLayout entry{FamilyDV, "DV", "DV", "TODV", familyProfile(FamilyDV)->steps, false, false};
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
        const char *frame;
    } kRelayTests[] = {{"BitBtn9", "<PCU999REL999ZR11>"},
                       {"BitBtn13", "<PCU999REL999ZR10>"},
                       {"BitBtn14", "<PCU999REL999ZR20>"},
                       {"BitBtn15", "<PCU999REL999ZR21>"}};
    QWidget *programming = page->stepPage(8);
    TProductie &frame = host.frame;
    for (const auto &test : kRelayTests) {
        const QString text = QLatin1StringView(test.frame);
        auto *b = new QPushButton(text.mid(13, 4), programming);
        b->setObjectName(QLatin1StringView(test.name));
        b->hide();
        QObject::connect(b, &QPushButton::clicked, programming, [&frame, text] { frame.link().serial().SendFrame(text); });
    }
}

} // namespace vc
