#pragma once
// The production window's "Other" page: the code generator (family buttons, "Bediening" / "Geen
// Bediening", the mode and submode lists and the code they make) and "Statistiek". A view of CodeGenerator:
// clicks go to it, and its state is shown again after each.

#include "production/core/CodeGenerator.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <array>

namespace vc {

class OtherPage : public QWidget
{
    Q_OBJECT
public:
    OtherPage(const CodeTables &tables, QWidget *parent = nullptr);

    // The family buttons, SO .. PE ("BitBtn1" .. "BitBtn5").
    std::array<QPushButton *, 5> familyButtons{};
    QLabel *Toestel = nullptr;     // the chosen family; its Tag is the family index
    QLabel *Bed = nullptr;         // "Bediening"
    QLabel *GeenBed = nullptr;     // "Geen Bediening"
    QLabel *CodeLabel = nullptr;   // "Code : "
    QListWidget *ModeListBox = nullptr;
    QListWidget *SubmodeListBox = nullptr;
    QLabel *GeneratedCode = nullptr;
    QPushButton *BitBtn30 = nullptr; // "Statistiek"

    void BitBtnFamilyClick(int familyIndex);
    void BedClick();
    void GeenBedClick();
    void ModeListBoxClick();
    void SubmodeListBoxClick();

    const CodeGenerator &generator() const { return m_generator; }
    // Shows the generator's state again (after the tables were reloaded or rewritten).
    void refresh();

Q_SIGNALS:
    void statisticsRequested();

private:
    CodeGenerator m_generator;
};

} // namespace vc
