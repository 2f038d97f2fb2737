/*
 * Builds the live monitor page and the processor info page in code, and updates their fields by
 * object name. The constructors create the widgets through small helpers that give a field its
 * name, look and caption. DisplayFields::collect() indexes the named widgets below a root, and
 * apply() writes text, colour, visibility and enabled state into them. A page must be complete
 * before it is collected, since widgets added later are not in the index. Object names are the
 * link between display updates and the screen, so renaming a widget here cuts it off from its
 * updates.
 */
#include "monitor/MonitorPages.h"

#include "monitor/MonitorArt.h"
#include "monitor/StatusView.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc {

const QString MonitorPage::kServiceModeInstruction = QStringLiteral(
    "plug the USB cable into the controller while the unit is switched on; the controller enters service mode "
    "when the program asks for its data.");

namespace {

// Dynamic property of a field that holds its caption label as a QObject pointer. captionFor() sets
// it and DisplayFields::apply() reads it to show or hide the two together.
const char *const kCaptionProperty = "vcCaption";
// Set on the boxed value fields, whose text is held to DisplayFields::kMaxValueChars.
const char *const kValueFieldProperty = "vcValueField";

void setFontScale(QWidget *w, qreal scale, bool bold)
{
    // Multiplies the size the font has now: 9 points at 1.8 become 16.2, and a second call would
    // scale that result again. The font must be sized in points, because pointSizeF() is -1 for
    // one set in pixels. A scale of 1.0 changes the weight alone.
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    f.setBold(bold);
    w->setFont(f);
}

void setBackground(QWidget *w, const QColor &c)
{
    // Both settings are needed: a child widget paints its Window colour only when
    // autoFillBackground is on. DisplayFields::color() reads the same palette role back.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
}

// A read-only value field: framed, white, the value centred.
QLabel *valueField(const QString &name, QWidget *parent, int minWidth = 72)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    // This mark makes DisplayFields::apply() shorten long text and put the full text in the tool
    // tip. Labels made by namedText() do not carry it and show their text whole.
    l->setProperty(kValueFieldProperty, true);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(minWidth);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setBackground(l, Qt::white);
    return l;
}

QLabel *namedText(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// The caption beside a field; hidden and shown with it.
QLabel *captionFor(QWidget *field, QWidget *parent, const QString &text = QString())
{
    // The field needs its object name before this call, since the name selects the default caption
    // and forms the label's own name. dspVersionInfo2 gives capVersionInfo2, while
    // dpsnRemoteModeCounter does not start with dsp and gives capdpsnRemoteModeCounter.
    const QString name = field->objectName();
    auto *l = new QLabel(text.isEmpty() ? StatusView::caption(name) : text, parent);
    l->setObjectName(QStringLiteral("cap") + (name.startsWith(QLatin1String("dsp")) ? name.mid(3) : name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setProperty(kCaptionProperty, QVariant::fromValue<QObject *>(l));
    return l;
}

void addRow(QGridLayout *grid, QWidget *field, QWidget *parent, const QString &captionText = QString())
{
    const int row = grid->rowCount();
    grid->addWidget(captionFor(field, parent, captionText), row, 0);
    grid->addWidget(field, row, 1);
}

// A highlighted status text (water hot, sensor errors, booster states).
QLabel *badge(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = namedText(name, text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMargin(4);
    setFontScale(l, 1.0, true);
    setBackground(l, Qt::white);
    return l;
}

QFrame *panel(const QString &name, QWidget *parent, bool framed = false)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    if (framed)
        f->setFrameShape(QFrame::StyledPanel);
    // The opaque white lets a panel hide what lies under it, which the overlays stacked in
    // MonitorPage depend on.
    setBackground(f, Qt::white);
    return f;
}

// A value with its caption and unit placed on a picture.
QWidget *pictureValue(QWidget *parent, QPoint at, const QString &captionText, const QString &name,
                      const QString &unit = QString())
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (!captionText.isEmpty())
        row->addWidget(new QLabel(captionText, box));
    row->addWidget(valueField(name, box, 56));
    if (!unit.isEmpty())
        row->addWidget(new QLabel(unit, box));
    // The picture has no layout that would size its children, so the box takes its size from its
    // own layout here.
    box->adjustSize();
    box->move(at);
    return box;
}

// --- the controller panel ------------------------------------------------------------------------------

QWidget *controllerPicture(QWidget *parent)
{
    auto *art = new ControllerArt(parent);
    art->setObjectName(QStringLiteral("OMXCPicture"));

    auto *digit = namedText(QStringLiteral("dspSelectedMode"), QString(), art);
    digit->setAlignment(Qt::AlignCenter);
    setFontScale(digit, 2.0, true);
    digit->setGeometry(ControllerArt::switchDigitRect());

    const QRect spot = ControllerArt::sensorSpot();
    // The water picture and the combined one start at the same spot, and the combined one, created
    // later, lies on top while both are visible. Nothing is hidden here; display updates can
    // switch the pictures by object name.
    auto *water = new SensorArt(SensorArt::Kind::Water, art);
    water->setObjectName(QStringLiteral("dspTwaterSensor"));
    water->setGeometry(spot.x(), spot.y(), spot.width(), 64);
    auto *waterRoom = new SensorArt(SensorArt::Kind::WaterAndRoom, art);
    waterRoom->setObjectName(QStringLiteral("dspWaterRuimteSensor"));
    waterRoom->setGeometry(spot);
    auto *room = new SensorArt(SensorArt::Kind::Room, art);
    room->setObjectName(QStringLiteral("dspRuimteSensor"));
    const QRect roomSpot = ControllerArt::roomSensorSpot();
    room->setGeometry(roomSpot);

    const QRect cpSpot = ControllerArt::controlPanelSpot();
    auto *cp = new ControlPanelArt(cpSpot.size(), art);
    cp->setObjectName(QStringLiteral("dspBediening"));
    cp->move(cpSpot.topLeft());
    for (int i = 0; i < 3; ++i) {
        auto *light = new Lamp(18, cp);
        light->setObjectName(QStringLiteral("dspLevel%1").arg(i + 1));
        // Half of the lamp's 18 pixels is taken off so that its middle, not its corner, sits on
        // the light centre. Size and offset have to change together.
        light->move(cp->lightCentre(i) - QPoint(9, 9));
    }

    pictureValue(art, ControllerArt::supplyValueAt(), QStringLiteral("Supply"), QStringLiteral("dspVoltage"));
    pictureValue(art, ControllerArt::fanValueAt(), QString(), QStringLiteral("dspMotorSpeed"), QStringLiteral("%"));

    // Temperatures beside the sensors.
    auto *temps = new QWidget(art);
    auto *grid = new QGridLayout(temps);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->addWidget(new QLabel(QStringLiteral("Water inlet (ºC)"), temps), 0, 0);
    // The index keeps one widget per name, so the panels need different names for like fields: the
    // water inlet is Wi1 here and Wi2 on the booster picture.
    grid->addWidget(valueField(QStringLiteral("Wi1"), temps, 56), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("avg"), temps), 0, 2);
    grid->addWidget(valueField(QStringLiteral("Wia1"), temps, 56), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Room (ºC)"), temps), 1, 0);
    grid->addWidget(valueField(QStringLiteral("Rt1"), temps, 56), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("avg"), temps), 1, 2);
    grid->addWidget(valueField(QStringLiteral("Rta1"), temps, 56), 1, 3);
    temps->adjustSize();
    temps->move(ControllerArt::temperaturesAt());
    return art;
}

QWidget *controllerPanel(QWidget *parent)
{
    QFrame *p = panel(QStringLiteral("PanelTabOMXC"), parent);
    auto *row = new QHBoxLayout(p);
    row->setContentsMargins(8, 8, 8, 8);
    row->addWidget(controllerPicture(p), 0, Qt::AlignTop);

    auto *side = new QVBoxLayout;
    auto *values = new QGroupBox(QStringLiteral("Live values"), p);
    values->setObjectName(QStringLiteral("GroupLiveValues"));
    auto *grid = new QGridLayout(values);
    for (const char *name : {"dspWaterInletTemp2", "dspAverageWaterInletTemp2", "dspRoomTemp2", "dspAverageRoomTemp2",
                             "dspnActualFanspeedForDisplay2", "dspBMSVoltage2"})
        addRow(grid, valueField(QString::fromLatin1(name), values), values);
    side->addWidget(values);
    side->addWidget(badge(QStringLiteral("WaterIsHot"), QString(), p));
    side->addWidget(badge(QStringLiteral("WaterInletSensorError"), QString(), p));
    side->addWidget(badge(QStringLiteral("RoomSensorError"), QString(), p));
    side->addStretch();
    row->addLayout(side, 1);
    return p;
}

// --- the booster panel ---------------------------------------------------------------------------------

QWidget *boosterPanel(QWidget *parent)
{
    QFrame *p = panel(QStringLiteral("PanelTabKVB"), parent);
    auto *col = new QVBoxLayout(p);
    col->setContentsMargins(8, 8, 8, 8);

    auto *status = namedText(QStringLiteral("KVBStatusInfo"), QString(), p);
    status->setAlignment(Qt::AlignCenter);
    status->setMargin(6);
    setFontScale(status, 1.4, true);
    col->addWidget(status);

    auto *row = new QHBoxLayout;
    auto *art = new BoosterArt(p);
    art->setObjectName(QStringLiteral("KVBPicture"));
    pictureValue(art, BoosterArt::waterValuesAt(), QStringLiteral("Water inlet (ºC)"), QStringLiteral("Wi2"));
    pictureValue(art, BoosterArt::waterValuesAt() + QPoint(0, 28), QStringLiteral("avg (ºC)"), QStringLiteral("Wia2"));
    pictureValue(art, BoosterArt::roomValuesAt(), QStringLiteral("Room (ºC)"), QStringLiteral("Rt2"));
    pictureValue(art, BoosterArt::roomValuesAt() + QPoint(0, 28), QStringLiteral("avg (ºC)"), QStringLiteral("Rta2"));
    row->addWidget(art, 0, Qt::AlignTop);

    auto *lights = new QGroupBox(QStringLiteral("Booster state"), p);
    lights->setObjectName(QStringLiteral("GroupKVBState"));
    auto *lc = new QVBoxLayout(lights);
    auto *lamps = new QHBoxLayout;
    lamps->addStretch();
    for (int i = 1; i <= 3; ++i) {
        auto *lamp = new Lamp(26, lights);
        lamp->setObjectName(QStringLiteral("dspKVBLED%1").arg(i));
        lamps->addWidget(lamp);
    }
    lamps->addStretch();
    lc->addLayout(lamps);
    for (const char *name : {"dspOFF", "dspSTBY", "dspComfort", "dspBoost"})
        lc->addWidget(badge(QString::fromLatin1(name), QString(), lights));
    auto *setpoint = new QGridLayout;
    addRow(setpoint, valueField(QStringLiteral("dspKVBSetpoint2"), lights), lights);
    lc->addLayout(setpoint);
    lc->addStretch();
    row->addWidget(lights, 1);
    col->addLayout(row);
    return p;
}

// --- the not-connected panel ---------------------------------------------------------------------------

QWidget *notConnectedPanel(QWidget *parent)
{
    // Covers the whole picture area; the instruction sits in the middle of it.
    QFrame *p = panel(QStringLiteral("dspPanelNotConnected"), parent);
    auto *outer = new QGridLayout(p);
    auto *content = new QWidget(p);
    // 552 pixels: the 520 of the cable picture plus the 16 pixel margins at the left and right of
    // the column below. A change to one of these has to be followed here.
    content->setFixedWidth(CableArt::kSize.width() + 32);
    outer->addWidget(content, 0, 0, Qt::AlignCenter);

    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 12, 16, 16);
    auto *title = namedText(QStringLiteral("NotConnectedTitle"), QStringLiteral("Connect OMXC"), content);
    setFontScale(title, 1.8, true);
    col->addWidget(title);

    auto *art = new CableArt(content);
    art->setObjectName(QStringLiteral("NotConnectedPicture"));
    auto *hint = namedText(QStringLiteral("NotConnectedCableText"), QStringLiteral("Connect communication USB cable here"),
                           art);
    hint->setWordWrap(true);
    setFontScale(hint, 1.0, true);
    // The text is a child of the picture and in no layout, so it is placed by hand in the
    // rectangle the arrow starts from. Word wrap holds it to the 210 pixel width.
    hint->setGeometry(CableArt::arrowTextRect());
    col->addWidget(art, 0, Qt::AlignHCenter);

    auto *row = new QHBoxLayout;
    auto *lead = namedText(QStringLiteral("ServiceModeCaption"), QStringLiteral("To enter service mode : "), content);
    setFontScale(lead, 1.0, true);
    auto *how = namedText(QStringLiteral("ServiceModeInstruction"), MonitorPage::kServiceModeInstruction, content);
    how->setWordWrap(true);
    how->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(lead, 0, Qt::AlignTop);
    row->addWidget(how, 1);
    col->addLayout(row);
    return p;
}

// --- the setting view ----------------------------------------------------------------------------------

QFrame *settingPanel(const QString &name, QWidget *parent, QWidget *field)
{
    // Gives one setting its own panel, so that the whole row can be shown or hidden by the panel's
    // name. The field arrives with another parent; adding it to this row's layout moves it under
    // the new panel.
    QFrame *p = panel(name, parent);
    auto *row = new QHBoxLayout(p);
    row->addStretch();
    row->addWidget(captionFor(field, p));
    setFontScale(field, 2.2, true);
    field->setMinimumWidth(110);
    row->addWidget(field);
    row->addStretch();
    return p;
}

QWidget *settingView(QWidget *parent)
{
    // Replaces the picture while the unit is in a setting state: covers the picture area.
    QFrame *view = panel(QStringLiteral("PanelTabOtherModes"), parent);
    auto *outer = new QGridLayout(view);
    QFrame *p = panel(QStringLiteral("SettingViewContent"), view, true);
    p->setMinimumWidth(520);
    outer->addWidget(p, 0, 0, Qt::AlignCenter);
    auto *col = new QVBoxLayout(p);
    col->setContentsMargins(20, 16, 20, 20);
    auto *heading = namedText(QStringLiteral("SettingText"), QString(), p);
    heading->setAlignment(Qt::AlignCenter);
    setFontScale(heading, 1.8, true);
    col->addWidget(heading);

    col->addWidget(settingPanel(QStringLiteral("PSetFanSpeed"), p, valueField(QStringLiteral("dspMotorSpeed2"), p)));
    col->addWidget(settingPanel(QStringLiteral("PtempsettingHeating"), p,
                                valueField(QStringLiteral("dspTempSettingHeating"), p)));
    col->addWidget(settingPanel(QStringLiteral("PtempsettingCooling"), p,
                                valueField(QStringLiteral("dspTempSettingCooling"), p)));
    col->addWidget(settingPanel(QStringLiteral("PtempsettingKVB"), p, valueField(QStringLiteral("dspTempSettingKVB"), p)));

    QFrame *cp = panel(QStringLiteral("PCP"), p);
    auto *cpRow = new QHBoxLayout(cp);
    auto *picture = new ControlPanelArt(QSize(140, 170), cp);
    picture->setObjectName(QStringLiteral("PCPPicture"));
    auto *ncp = namedText(QStringLiteral("ncp"), QString(), cp);
    setFontScale(ncp, 1.6, true);
    cpRow->addStretch();
    cpRow->addWidget(picture);
    cpRow->addWidget(ncp);
    cpRow->addStretch();
    col->addWidget(cp);

    QFrame *sub = panel(QStringLiteral("pSubmode"), p);
    auto *subGrid = new QGridLayout(sub);
    // Object name and caption of each lamp, in column order. These captions are not linked through
    // captionFor(), so hiding a lamp leaves its caption in place.
    const std::pair<const char *, const char *> lights[] = {{"LR", "Heating"}, {"LB", "Cooling"}, {"LG", "BMS / Auto"}};
    for (int i = 0; i < 3; ++i) {
        auto *lamp = new Lamp(40, sub);
        lamp->setObjectName(QString::fromLatin1(lights[i].first));
        subGrid->addWidget(lamp, 0, i, Qt::AlignHCenter);
        auto *cap = new QLabel(QString::fromLatin1(lights[i].second), sub);
        cap->setAlignment(Qt::AlignCenter);
        subGrid->addWidget(cap, 1, i);
    }
    col->addWidget(sub);
    return view;
}

} // namespace

MonitorPage::MonitorPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LiveMonitorPage"));
    setBackground(this, Qt::white);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(8);

    // Connection line: the status shape, the status text and the software version.
    auto *top = new QHBoxLayout;
    auto *shape = new Lamp(24, this);
    shape->setObjectName(QStringLiteral("dspConnectionStatusPanel"));
    top->addWidget(shape);
    auto *status = namedText(QStringLiteral("dspConnectionStatus"), QString(), this);
    status->setAlignment(Qt::AlignCenter);
    status->setMinimumWidth(170);
    status->setMargin(4);
    setFontScale(status, 1.2, true);
    top->addWidget(status);
    top->addStretch();
    auto *version = valueField(QStringLiteral("dspVersionInfo2"), this);
    top->addWidget(captionFor(version, this));
    top->addWidget(version);
    col->addLayout(top);

    QFrame *message = panel(QStringLiteral("MessageBoxPanel"), this, true);
    setBackground(message, QColor(255, 236, 179));
    auto *mrow = new QHBoxLayout(message);
    auto *mb = namedText(QStringLiteral("MBMessage"), QString(), message);
    mb->setAlignment(Qt::AlignCenter);
    setFontScale(mb, 1.5, true);
    mrow->addWidget(mb);
    col->addWidget(message);

    // The panels share one place: the not-connected panel and the setting view lie over the picture.
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("LiveMonitorBody"));
    auto *stack = new QGridLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    // The booster panel stands above the controller panel in one column. The stretch keeps them at
    // the top, so hiding the booster panel lets the controller panel move up.
    auto *pictures = new QWidget(body);
    auto *pc = new QVBoxLayout(pictures);
    pc->setContentsMargins(0, 0, 0, 0);
    pc->addWidget(boosterPanel(pictures));
    pc->addWidget(controllerPanel(pictures));
    pc->addStretch();
    stack->addWidget(pictures, 0, 0);
    QWidget *notConnected = notConnectedPanel(body);
    stack->addWidget(notConnected, 0, 0);
    QWidget *setting = settingView(body);
    stack->addWidget(setting, 0, 0);
    // All three share cell (0, 0), so the stacking order decides what is seen: the setting view
    // above the not-connected panel, and that above the pictures. The constructor hides nothing,
    // so visibility has to come from later updates by object name.
    notConnected->raise();
    setting->raise();
    col->addWidget(body, 1);
}

ProcessorInfoPage::ProcessorInfoPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProcessorInfoPage"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(6);
    const QStringList &columns = StatusView::processorInfoColumns();
    const char *panelNames[] = {"Panel1", "Panel3", "Panel4"};
    QGroupBox *panels[3];
    QGridLayout *grids[3];
    for (int i = 0; i < 3; ++i) {
        panels[i] = new QGroupBox(this);
        panels[i]->setObjectName(QString::fromLatin1(panelNames[i]));
        grids[i] = new QGridLayout(panels[i]);
        grids[i]->setVerticalSpacing(3);
        grids[i]->setHorizontalSpacing(4);
        grids[i]->setContentsMargins(6, 6, 6, 6);
        grids[i]->setColumnStretch(0, 1);
        row->addWidget(panels[i], 0, Qt::AlignTop);
    }
    // Created in column order: the panels' children are in the order the log writes them.
    for (int c = 0; c < columns.size(); ++c) {
        // Has to be 0 to 2, since it indexes the two arrays of three filled above.
        const int p = StatusView::processorInfoPanel(c);
        const bool uid = columns[c] == QLatin1String("dspUID");
        QLabel *f = valueField(columns[c], panels[p], uid ? 136 : 60);
        addRow(grids[p], f, panels[p]);
        if (uid) {
            // The UID tool's button, under the identifier it works with.
            m_rf = new QPushButton(QStringLiteral("RF"), panels[p]);
            m_rf->setObjectName(QStringLiteral("BitBtn17"));
            // rowCount() is read after addRow(), so the button takes the row under the identifier
            // and the next field of this panel goes below the button.
            grids[p]->addWidget(m_rf, grids[p]->rowCount(), 1, Qt::AlignLeft);
        }
    }
    addRow(grids[2], valueField(QStringLiteral("dpsnRemoteModeCounter"), panels[2]), panels[2]);
    // The stretch goes to the row one past the last, which is empty, so spare height collects at
    // the bottom and the filled rows stay close together.
    for (QGridLayout *g : grids)
        g->setRowStretch(g->rowCount(), 1);
}

// ---------------------------------------------------------------------------------------------------------

void DisplayFields::collect(QWidget *root)
{
    if (!root)
        return;
    // Searches the whole tree below root but leaves out root itself, so a page's own object name
    // is not indexed by collecting that page.
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (QWidget *w : all) {
        // The first widget found under a name wins, across several calls too, so a repeated name
        // leaves the later widget without updates. Widgets without a name, such as the plain unit
        // labels, are skipped.
        if (!w->objectName().isEmpty() && !m_widgets.contains(w->objectName()))
            m_widgets.insert(w->objectName(), w);
    }
}

QString DisplayFields::shownValue(const QString &text)
{
    if (text.size() <= kMaxValueChars)
        return text;
    // The ellipsis counts towards the limit: text one character too long loses two and gains one,
    // so the result is exactly kMaxValueChars long.
    return text.first(kMaxValueChars - 1) + QChar(0x2026);
}

// Writes the parts an update carries and leaves the rest of a widget as it is, since text, colour,
// visibility and enabled state are each optional. Names without an indexed widget are skipped, so
// an update may name fields that were not collected.
void DisplayFields::apply(const DisplayUpdate &update) const
{
    for (const QString &name : update.names()) {
        QWidget *w = widget(name);
        if (!w)
            continue;
        const FieldChange c = update.field(name);
        if (c.text) {
            if (auto *l = qobject_cast<QLabel *>(w)) {
                if (l->property(kValueFieldProperty).toBool()) {
                    const QString shown = shownValue(*c.text);
                    l->setText(shown);
                    // Cleared when the text fits; otherwise the tip of an earlier long value would
                    // stay on a field that now shows a short one.
                    l->setToolTip(shown == *c.text ? QString() : *c.text);
                } else {
                    l->setText(*c.text);
                }
            }
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                b->setText(*c.text);
        }
        // An invalid colour changes nothing. A Lamp takes the colour as its own, because a palette
        // colour would fill the square behind the round light and leave the light as it was.
        if (c.color && c.color->isValid()) {
            if (auto *lamp = qobject_cast<Lamp *>(w))
                lamp->setColor(*c.color);
            else
                setBackground(w, *c.color);
        }
        if (c.visible) {
            w->setVisible(*c.visible);
            if (auto *cap = qobject_cast<QWidget *>(w->property(kCaptionProperty).value<QObject *>()))
                cap->setVisible(*c.visible);
        }
        if (c.enabled)
            w->setEnabled(*c.enabled);
    }
}

// Replays complete stored states through the overload above, so shortening, lamps and captions are
// handled in one place. A name the state does not contain is left out and its widget keeps what it
// shows; an invalid colour is left out as well, which keeps the present one.
void DisplayFields::apply(const DisplayState &state, const QStringList &names) const
{
    DisplayUpdate all;
    for (const QString &name : names) {
        if (!state.contains(name))
            continue;
        const FieldState f = state.field(name);
        all.setText(name, f.text).setVisible(name, f.visible).setEnabled(name, f.enabled);
        if (f.color.isValid())
            all.setColor(name, f.color);
    }
    apply(all);
}

// Returns what is on the screen, so a shortened value field gives the text with its ellipsis,
// while the full text is in the tool tip. qobject_cast on null gives null, so an unknown name ends
// in an empty string, as does a widget that is neither label nor button.
QString DisplayFields::text(const QString &name) const
{
    QWidget *w = widget(name);
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    return QString();
}

// Reads back what the colour step in apply() sets: a lamp reports its own colour, another widget
// its Window palette colour, which may be inherited if none was set. An unknown name gives an
// invalid QColor.
QColor DisplayFields::color(const QString &name) const
{
    QWidget *w = widget(name);
    if (!w)
        return QColor();
    if (auto *lamp = qobject_cast<Lamp *>(w))
        return lamp->color();
    return w->palette().color(QPalette::Window);
}

// isHidden() looks at the widget's own state and not at its ancestors, so a field counts as shown
// while its panel is hidden or its page lies on an unselected tab. isVisible() would be false in
// those cases. An unknown name counts as not shown.
bool DisplayFields::isShown(const QString &name) const
{
    QWidget *w = widget(name);
    return w && !w->isHidden();
}

} // namespace vc
