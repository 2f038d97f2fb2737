// The family table (families()) is the one list of product families; every other table that has a row per
// family must have exactly the rows it says and agree with it. A family added to or taken out of one table
// only fails here, not on the line.

#include "common/WindowSeams.h"
#include "production/core/ConfigCode.h"
#include "production/core/LanguageFile.h"
#include "production/sequence/FamilyProfile.h"
#include "production/sequence/OrderIntake.h"
#include "production/ui/FamilyPages.h"
#include "production/ui/FamilyStepPage.h"

#include <QTest>

#include <algorithm>
#include <set>

using namespace vc;

namespace {

using K = SequenceStep::Kind;

// The page layouts the family files give their builders.
const FamilyPageLayout *pageLayoutOf(int familyIndex)
{
    switch (familyIndex) {
    case FamilySO: return &soPageLayout();
    case FamilyDV: return &dvPageLayout();
    case FamilyMI: return &miPageLayout();
    case FamilyPE: return &pePageLayout();
    default: return nullptr;
    }
}

int countOf(std::span<const SequenceStep> steps, K kind)
{
    return int(std::count_if(steps.begin(), steps.end(), [kind](const SequenceStep &s) { return s.kind == kind; }));
}

} // namespace

class TestFamilyTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyTableHasTheFamily_data();
    void everyTableHasTheFamily();
    void noTableHasAnUnknownFamily();
    void stepsMakeASequence_data();
    void stepsMakeASequence();
};

void TestFamilyTable::everyTableHasTheFamily_data()
{
    QTest::addColumn<int>("index");
    for (const FamilyInfo &f : families())
        QTest::newRow(f.code) << f.index;
}

void TestFamilyTable::everyTableHasTheFamily()
{
    QFETCH(int, index);
    const FamilyInfo *f = familyByIndex(index);
    QVERIFY(f);
    QCOMPARE(f->index, index);
    QCOMPARE(familyByCode(QString::fromLatin1(f->code)), f);

    // The sequence: a profile exactly for the families that have one.
    const FamilyProfile *profile = familyProfile(index);
    QCOMPARE(profile != nullptr, f->hasSequence());

    // Intake: a row for every family it takes further than the order number.
    QCOMPARE(intakeRow(index) != nullptr, f->reach != FamilyInfo::Reach::OrderNumber);

    // The production window: one page per family, built only where a sequence runs.
    const auto pages = familyPages();
    const auto page = std::find_if(pages.begin(), pages.end(), [index](const FamilyPageEntry &e) {
        return e.familyIndex == index;
    });
    QVERIFY(page != pages.end());
    QCOMPARE(std::count_if(pages.begin(), pages.end(), [index](const FamilyPageEntry &e) { return e.familyIndex == index; }),
             1);
    QCOMPARE(QLatin1StringView(page->caption), QLatin1StringView(f->code));
    QCOMPARE(page->build != nullptr, f->hasSequence());

    // The page is built from the very steps the engine walks, and shows what the record writes.
    const FamilyPageLayout *layout = pageLayoutOf(index);
    QCOMPARE(layout != nullptr, f->hasSequence());
    if (layout) {
        QCOMPARE(layout->familyIndex, index);
        QCOMPARE(QLatin1StringView(layout->prefix), QLatin1StringView(f->code));
        QCOMPARE(layout->steps.data(), profile->steps.data());
        QCOMPARE(layout->steps.size(), profile->steps.size());
        QCOMPARE(layout->typeReferenceOnStepOne, profile->unitTypeReference);
    }

    // The language file's sensor texts: for the families whose sensor step changes its text by them.
    const bool sensorTexts = profile && profile->sensorInstructions;
    QCOMPARE(SensorTexts::hasSensorStep(index), sensorTexts);
    QCOMPARE(!SensorTexts::key(index, SensorCase(0)).isEmpty(), sensorTexts);
    SensorTexts texts;
    QCOMPARE(texts.setText(index, 0, SensorCase(0), QStringLiteral("x")), sensorTexts);

    // The label window: a page whose fields intake fills, its own.
    const auto labelPage = LabelWindowSeam::fieldsPageOfFamily(index);
    QVERIFY(labelPage.has_value());
    for (const FamilyInfo &other : families())
        if (other.index != index)
            QVERIFY(LabelWindowSeam::fieldsPageOfFamily(other.index) != labelPage);
}

// A row for a family the family table does not know is a table out of step as well.
void TestFamilyTable::noTableHasAnUnknownFamily()
{
    std::set<int> known;
    for (const FamilyInfo &f : families())
        known.insert(f.index);
    QCOMPARE(int(known.size()), int(families().size()));
    for (const FamilyProfile &p : familyProfiles()) {
        QVERIFY2(known.count(p.familyIndex), qPrintable(QString::number(p.familyIndex)));
        QVERIFY(familyByIndex(p.familyIndex)->hasSequence());
    }
    for (const FamilyPageEntry &e : familyPages())
        QVERIFY2(known.count(e.familyIndex), qPrintable(QString::number(e.familyIndex)));
    QCOMPARE(familyPages().size(), families().size());
    for (int index = -1; index <= 16; ++index) {
        if (known.count(index))
            continue;
        QVERIFY(!familyByIndex(index));
        QVERIFY(!familyProfile(index));
        QVERIFY(!intakeRow(index));
        QVERIFY(!SensorTexts::hasSensorStep(index));
    }
}

void TestFamilyTable::stepsMakeASequence_data()
{
    QTest::addColumn<int>("index");
    for (const FamilyProfile &p : familyProfiles())
        QTest::newRow(familyByIndex(p.familyIndex) ? familyByIndex(p.familyIndex)->code : "?") << p.familyIndex;
}

// What the engine relies on in every family's steps: the pages it jumps to are there, once, in the order the
// product is built in, and the final page is the last.
void TestFamilyTable::stepsMakeASequence()
{
    QFETCH(int, index);
    const FamilyProfile &p = *familyProfile(index);
    const auto steps = p.steps;
    QVERIFY(!steps.empty());
    QCOMPARE(steps.front().kind, K::Mount);
    QCOMPARE(steps.back().kind, K::Final);
    QCOMPARE(p.lastStep(), int(steps.size()));
    for (K once : {K::Mount, K::KnobToZero, K::SupplyAndLink, K::FansStopped, K::KnobToRun, K::FansRun, K::KnobBack,
                   K::Programming, K::KnobCheck, K::Sensor, K::Final})
        QCOMPARE(countOf(steps, once), 1);
    QVERIFY(countOf(steps, K::RedLed) <= 1);
    QVERIFY(p.stepOf(K::SupplyAndLink) < p.stepOf(K::FansStopped));
    QVERIFY(p.stepOf(K::FansRun) < p.stepOf(K::KnobBack));
    QVERIFY(p.stepOf(K::KnobBack) < p.stepOf(K::Programming));
    QVERIFY(p.stepOf(K::Programming) < p.stepOf(K::KnobCheck));
    QVERIFY(p.stepOf(K::KnobCheck) < p.stepOf(K::Sensor));
    for (const SequenceStep &s : steps) {
        QVERIFY(s.text && *s.text);
        const bool check = s.kind == K::FansStopped || s.kind == K::FansRun || s.kind == K::RedLed;
        QCOMPARE(s.checkButton != nullptr, check);
        QCOMPARE(s.checkCaption != nullptr, check);
    }
}

QTEST_MAIN(TestFamilyTable)
#include "tst_familytable.moc"
