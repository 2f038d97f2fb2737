#pragma once
// The production line inside the production window: order intake on the Start page, the family's sequence
// on its page, the records and their outbox, the result rows and how many of them wait. It connects the window's controls to the logic (OrderIntake,
// ProductionSequence, RecordWriter) and shows what they say; it decides nothing itself.

#include "production/sequence/OrderIntake.h"
#include "production/sequence/ProductionRecord.h"
#include "production/sequence/ProductionSequence.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace vc {

class LabelWindowPrinter;
class OrderQuery;
class ResultSink;
class FamilyStepPage;
class TProductie;

class ProductionLine : public QObject
{
    Q_OBJECT
public:
    struct Folders
    {
        QString ini;       // "inifiles/"
        QString toNumbers; // "000_TONUMMERS/"
        QString records;   // "ProductionLogfileDir/"
        QString outbox;    // records waiting for the network folder
    };

    // A child of frame. query: the order lookups (nullptr without a query window); results: where each
    // product's result row goes (nullptr: the record files only).
    ProductionLine(TProductie &frame, OrderQuery *query, const Folders &folders, ResultSink *results = nullptr);
    ~ProductionLine() override;

    OrderIntake &intake() { return *m_intake; }
    ProductionSequence &sequence() { return *m_sequence; }
    RecordWriter &records() { return *m_records; }
    // The label window's part of the sequence; by default the frame's label window (none: no label).
    void useLabels(ProductLabelPrinter *labels);
    // The sequence page of a family, when it has one.
    FamilyStepPage *page(int familyIndex) const;
    QLabel *outboxLabel() const { return m_outboxLabel; }
    QLabel *resultsLabel() const { return m_resultsLabel; }
    // How many result rows wait for the database (the results store's count as it changes).
    void showResultsWaiting(int count);

private:
    // What depends on the database being in use and on the settings files: the TO-number and network record
    // folders, the Pelmo unit references.
    void applySettings();
    void showIntake();
    void showSequence();
    void onResult(bool passed);

    TProductie &m_frame;
    Folders m_folders;
    std::unique_ptr<OrderIntake> m_intake;
    std::unique_ptr<RecordWriter> m_records;
    std::unique_ptr<ProductionSequence> m_sequence;
    ProductLabelPrinter *m_labels = nullptr;
    // The label window behind the frame's hook; m_labels unless a test put another printer in.
    LabelWindowPrinter *m_labelWindow = nullptr;
    QPointer<QLabel> m_outboxLabel;
    QPointer<QLabel> m_resultsLabel;
    int m_runningFamily = 0;
    // The step whose page was last brought forward: the family page comes forward when the step changes,
    // never on the sequence's ticks (the operator may be reading ERRORS).
    int m_shownStep = -1;
    // The code error panel's own text while it names a settings problem instead.
    std::optional<QString> m_codeErrorOwnText;
};

} // namespace vc
