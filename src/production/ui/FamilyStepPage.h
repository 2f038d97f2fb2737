#pragma once
// A family's sequence page: the page control with its "Stap N" pages, built from a table of the family's
// pages, showing a SequenceView and reporting the operator's buttons. It decides nothing: which page shows,
// what is yellow or lime, what the countdown says, which buttons are enabled (those the sequence accepts
// now, on the page of its step) all come from the view; only the focus and the pictures (which follow from
// the step and the fitted sensors) are its own.
//
// The pages and their order are the family's steps in its FamilyProfile, the same rows the sequence walks; what
// only the page needs (control prefix, TO panel) is in the family's file (SoPages.cpp, DvPages.cpp, MiPages.cpp,
// PePages.cpp), whose builder makes the page inside the frame's family page and registers its translatable
// controls.
//
// Control names: instruction panels "<F>S<n>Text", "OK ga verder" "<F>S<n>GAVERDER", JA/NEE "<F>JA<n>" and
// "<F>NEE<n>", task panels "<F>Task<n>", the programming's "StartXXSequence", the knob check's
// "SetModeButtonCorrectXX", the sensor step's "SetSensorListXX", the record and label panels "LogXXData" and
// "PrintXXLabel", the final START "<F>FinalStart", the "TO NR : " panel as the family's table names it, the
// captions "<F>DezeNogNiet", "<F>ProductCodeCaption" and "<F>ProductSnrCaption" (F: the family code, XX: as in
// the handlers' names). Every control with a text of its own is registered with the language file under its
// name; value panels (the product code, serial number, knob positions) are not.

#include "production/sequence/ProductionSequence.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include <span>
#include <vector>

namespace vc {

class TranslatableTexts;
struct FamilyPageHost;

struct FamilyPageLayout
{
    int familyIndex;
    const char *prefix;       // "SO": the family's control names
    const char *handlerName;  // "SO" as in StartSOSequence; "PE" ...
    const char *toPanel;      // "TOSolen"
    std::span<const SequenceStep> steps; // the profile's steps (a test may build a page of a few)
    bool typeReferenceOnStepOne; // PE: the `ToestelTYpe` panel and "Deze nog niet"
    bool roomSensorCaption;      // SO: "Ruimte Sensor : 5cm van zijkant" and two more room-sensor pictures
    // Controls whose names do not follow the pattern (the DV page's, as its handlers name them); nullptr: the
    // pattern ("SetModeButtonCorrectXX", "SetSensorListXX", "<F>FinalStart").
    const char *knobCheckName = nullptr;
    const char *sensorListName = nullptr;
    const char *finalStartName = nullptr;
};

class FamilyStepPage : public QWidget
{
    Q_OBJECT
public:
    FamilyStepPage(const FamilyPageLayout &entry, TranslatableTexts *texts, QWidget *parent = nullptr);

    const FamilyPageLayout &entry() const { return m_layout; }
    QTabWidget *pageControl() const { return m_pages; }
    // The page's INF activity lamp, which the production window's link timer blinks.
    QLabel *infLamp() const { return m_infLamp; }

    // Shows the sequence's state; product gives the mounting picture and the PE unit type reference.
    void showView(const SequenceView &view, const ProductState &product);
    // Follows sequence: its changes are shown, the page's buttons pressed on it.
    void follow(ProductionSequence *sequence);

    // The record last written, in the final page's record memo.
    void showRecord(const QString &text);
    QPlainTextEdit *recordMemo() const { return m_recordMemo; }

    // The pictures shown on the sensor page (object names), for the sensors the view says are fitted.
    QStringList shownSensorPictures() const;
    // The page of step (1..), for controls a family adds to it.
    QWidget *stepPage(int step) const;

Q_SIGNALS:
    void pressed(vc::ProductionSequence::Press button);

private:
    struct StepControls
    {
        QWidget *page = nullptr;
        QLabel *instruction = nullptr;
        QPushButton *goOn = nullptr;
        QPushButton *yes = nullptr;
        QPushButton *no = nullptr;
        QPushButton *check = nullptr;
        QPushButton *start = nullptr;
        QLabel *question = nullptr;
        QLabel *countdown = nullptr;
    };

    void buildStep(int step, const SequenceStep &s);
    QPushButton *button(QWidget *page, const QString &name, const QString &caption, ProductionSequence::Press press);
    void applyAccepted(const SequenceView &view);
    QLabel *panel(QWidget *page, const QString &name, const QString &text, bool translatable);
    QLabel *picture(QWidget *page, const QString &name, const QString &caption);
    QLabel *caption(QWidget *page, const QString &name, const QString &text); // a translatable caption
    QPushButton *checkButton(QWidget *page, const SequenceStep &s);
    static void showToNumber(QLabel *panel);
    void setFocusFor(int step);

    FamilyPageLayout m_layout;
    const FamilyProfile *m_profile;
    TranslatableTexts *m_texts;
    QTabWidget *m_pages;
    std::vector<StepControls> m_steps;
    struct PressButton
    {
        QPushButton *button;
        ProductionSequence::Press press;
        int step;
    };
    std::vector<PressButton> m_pressButtons;
    int m_buildingStep = 0;
    int m_shownStep = -1;
    int m_shownAccepted = -1;

    QLabel *m_mountPicture = nullptr, *m_mountPicture7 = nullptr, *m_typeReference = nullptr;
    QLabel *m_tasks[5] = {};
    QLabel *m_toPanel = nullptr, *m_infLamp = nullptr;
    QLabel *m_requested = nullptr, *m_measured = nullptr, *m_requestedValue = nullptr, *m_measuredValue = nullptr;
    QLabel *m_roomPicture = nullptr, *m_waterPicture = nullptr, *m_roomCaption = nullptr;
    QLabel *m_roomPicture2 = nullptr, *m_roomPicture3 = nullptr;
    QLabel *m_unplug = nullptr; // "Koppel de PC verbinding los"
    QLabel *m_record = nullptr, *m_label = nullptr, *m_productCode = nullptr, *m_productSerial = nullptr;
    QPlainTextEdit *m_recordMemo = nullptr;
    QString m_sensorDesignText;
};

// The families' tables and the builders the frame's table names.
const FamilyPageLayout &soPageLayout();
const FamilyPageLayout &dvPageLayout();
const FamilyPageLayout &miPageLayout();
const FamilyPageLayout &pePageLayout();
void buildSoPage(FamilyPageHost &host);
void buildDvPage(FamilyPageHost &host);
void buildMiPage(FamilyPageHost &host);
void buildPePage(FamilyPageHost &host);
// Builds the page of the family's table into the host's family page.
FamilyStepPage *buildFamilyStepPage(FamilyPageHost &host, const FamilyPageLayout &entry);

} // namespace vc
