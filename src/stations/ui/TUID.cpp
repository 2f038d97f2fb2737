/*
 * Shows a unit's identity in a small form and sends the form's contents as a request to couple or
 * decouple it. BitBtn17Click() takes the values from the link's state, fills the fields and brings
 * the window up; the two buttons read the fields back through request() and pass the result to
 * m_tool. What is sent is therefore what the fields hold at the click, including changes made by
 * the operator.
 */
#include "stations/ui/TUID.h"

#include "common/Named.h"
#include "link/LinkSession.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vc {

TUID::TUID(LinkSession &link, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_link(link), m_tool(link)
{
    setObjectName(QStringLiteral("TUID"));
    setWindowTitle(kCaption);

    dspUID = named(new QLineEdit, "dspUID");
    dspUID->setMinimumWidth(180);
    devCoupled = named(new QLabel(QStringLiteral("N/A")), "devCoupled");
    nSiteNr = named(new QSpinBox, "nSiteNr");
    // The range also limits what fill() puts in: a spin box moves a value outside it to the
    // nearest end.
    nSiteNr->setRange(uid::kSiteMin, uid::kSiteMax);
    nGroupNr = named(new QComboBox, "nGroupNr");
    nGroupNr->addItems(uid::groupLetters());
    nGroupNr->setCurrentIndex(0);
    nIDNr = named(new QSpinBox, "nIDNr");
    nIDNr->setRange(uid::kIdMin, uid::kIdMax);
    BitBtn1 = named(new QPushButton(QStringLiteral("Couple to RF")), "BitBtn1");
    BitBtn2 = named(new QPushButton(QStringLiteral("Decouple from RF")), "BitBtn2");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("UID : "), dspUID);
    form->addRow(QStringLiteral("Coupled : "), devCoupled);
    form->addRow(QStringLiteral("Site Nr : "), nSiteNr);
    form->addRow(QStringLiteral("Group Nr : "), nGroupNr);
    form->addRow(QStringLiteral("ID nr : "), nIDNr);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TUID::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TUID::BitBtn2Click);
}

TUID::~TUID() = default;

void TUID::showRfCoupled(const QString &text)
{
    // Only the text changes; the "N/A" from the constructor stands until the first call.
    devCoupled->setText(text);
}

void TUID::BitBtn17Click(const QString &shownUid)
{
    const std::optional<uid::CouplingRequest> r = uid::fromIdentity(m_link.state(), shownUid);
    // Without a usable identity the window is not opened and the fields keep their earlier
    // contents.
    if (!r)
        return;
    fill(*r);
    show();
    raise();
    activateWindow();
}

void TUID::fill(const uid::CouplingRequest &request)
{
    dspUID->setText(request.uid);
    nSiteNr->setValue(request.site);
    nIDNr->setValue(request.id);
    // A group the unit reports outside "A".."Y" (one never coupled) shows as none chosen: the operator
    // picks one before sending.
    nGroupNr->setCurrentIndex(nGroupNr->findText(request.group));
}

uid::CouplingRequest TUID::request(bool couple) const
{
    uid::CouplingRequest r;
    r.uid = dspUID->text();
    r.site = nSiteNr->value();
    // This is empty while no group is chosen, as after fill() was given a letter that is not in
    // the list: findText() then returns -1, which clears the selection.
    r.group = nGroupNr->currentText();
    r.id = nIDNr->value();
    r.couple = couple;
    return r;
}

QCoro::Task<void> TUID::BitBtn1Click()
{
    co_await m_tool.send(request(true));
}

QCoro::Task<void> TUID::BitBtn2Click()
{
    // Decoupling sends the same fields as coupling, with site, group and id included; only the
    // couple flag differs.
    co_await m_tool.send(request(false));
}

} // namespace vc
