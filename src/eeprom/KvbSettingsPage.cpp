/*
 * Builds the widgets of the booster settings page and of the fan page, and displays state objects
 * that are worked out elsewhere. The constructors place controls at fixed coordinates and register
 * those of the booster page by object name; render() then copies a KvbPageState onto them through
 * those names. User actions leave as signals, and the page does not alter the state itself, so the
 * receiver has to render again before a new colour, hint or marker position shows. Writing from
 * the comparison window is allowed only while the comparison is writable and transfers are
 * enabled.
 */
#include "eeprom/KvbSettingsPage.h"

#include "common/FileListBox.h"
#include "eeprom/EepromCompareWindow.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QValidator>
#include <QVBoxLayout>

namespace vc {

namespace {

constexpr int kFieldX = 250;    // left edge of the first field of a row
constexpr int kFieldStep = 48;  // distance between the fields of a row
constexpr int kMarkerOffset = 3; // a marker sits this far left of its field
// Just past the +/- buttons, so the page fits beside the settings list without scrolling.
constexpr int kPanelWidth = 752;
// Links two places: render() stores the limit on the edit under this name, and TypingLengthLimit
// reads it back.
const char *const kMaxLengthProperty = "vcMaxLength";

QColor toColor(FieldColour c)
{
    return QColor::fromRgb(fieldColourRgb(c));
}

// Leaves early when the colour is already right, because render() calls this for each control
// every time and setting a palette triggers change events and a repaint.
void paint(QWidget *w, QPalette::ColorRole role, FieldColour c)
{
    QPalette pal = w->palette();
    if (pal.color(role) == toColor(c))
        return;
    pal.setColor(role, toColor(c));
    w->setPalette(pal);
}

// The field's length limit applies to typing only, as it always has: a longer text put in by the program
// (a demo table value, say) is shown in full, and the user may shorten it but not lengthen it.
class TypingLengthLimit : public QValidator
{
public:
    // The edit owns the validator as its parent, so the raw pointer kept here does not outlive it.
    explicit TypingLengthLimit(QLineEdit *edit) : QValidator(edit), m_edit(edit)
    {
        // textChanged fires for typed and for programmed changes alike, so m_length follows a text
        // set by render() too.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_length = text.size(); });
    }
    State validate(QString &input, int &) const override
    {
        const int max = m_edit->property(kMaxLengthProperty).toInt();
        // With a limit of 4 and a 6 character text in place, deleting down to 5 passes because 5
        // is not above 6, while typing a seventh is refused. An unset property reads as 0, which
        // means no limit.
        if (max > 0 && input.size() > max && input.size() > m_length)
            return Invalid;
        return Acceptable;
    }

private:
    QLineEdit *m_edit;
    qsizetype m_length = 0; // of the text before the edit being validated
};

} // namespace

// Creates and connects all controls first and renders the designed state last, since render()
// needs every marker label to exist.
KvbSettingsPage::KvbSettingsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KvbSettingsPage"));
    setMinimumSize(1010, 560);

    m_caption = new QLabel(QStringLiteral("KVB eeprom settings : "), this);
    m_caption->setObjectName(QStringLiteral("KVBEEPromSettings"));
    m_caption->setGeometry(0, 0, kPanelWidth, 24);
    m_caption->setAutoFillBackground(true);
    paint(m_caption, QPalette::Window, FieldColour::SkyBlue);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("ParentPanelEEPromSettings"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setGeometry(0, 28, kPanelWidth, 520);

    // Minimum water temperature: selector row, then the eight fields.
    addCaption(QStringLiteral("Selected min water temperature : "), 8);
    addCaption(QStringLiteral("Min watertemp. hot water (ºC) : "), 36);
    // Positions 11 to 18 of the field table are the hot water fields; this relies on the order in
    // buildFields().
    for (int n = 0; n < 8; ++n)
        addEdit(kvbFields()[11 + n].name, kFieldX + n * kFieldStep, 36);
    addUnit(QStringLiteral("unitHotWaterT"), QStringLiteral("ºC"), kFieldX + 8 * kFieldStep, 36);

    // Setpoint temperatures: selector row, then the seven fields.
    addCaption(QStringLiteral("Selected setpoint temperature : "), 72);
    addCaption(QStringLiteral("Setpoint temperatures (ºC) : "), 100);
    // Positions 4 to 10 of the table are the setpoints, under the same dependence on its order.
    for (int n = 0; n < 7; ++n)
        addEdit(kvbFields()[4 + n].name, kFieldX + n * kFieldStep, 100);
    addUnit(QStringLiteral("unitSPT"), QStringLiteral("ºC"), kFieldX + 7 * kFieldStep, 100);

    const int unitX = kFieldX + kFieldStep;
    // Single-value rows, 28 pixels apart: caption, field, unit box.
    struct SingleRow
    {
        const char *caption;
        const char *field;
        const char *unitName;
        const char *unit;
    };
    static const SingleRow singleRows[] = {
        {"Deadband water  : ", "eepTDeadBandWater", "unitTDeadBandWater", "ºC"},
        {"Deadband TR : ", "eepDeadBandTR", "unitDeadBandTR", "ºC"},
        {"Modulation delta TSet TR : ", "eepTModTSETTR", "unitTModTSETTR", "ºC"},
        {"Boost Time (min) : ", "eepBoostTime", "unitBoostTime", "min"},
        {"Min fanspeed (%) : ", "eepMinFanspeedKVBFan", "unitMinFanspeedKVBFan", "%"},
    };
    // The five rows land at 140, 168, 196, 224 and 252, which leaves room for the column headings
    // at 284.
    int rowY = 140;
    for (const SingleRow &r : singleRows) {
        addCaption(QString::fromUtf8(r.caption), rowY);
        addEdit(r.field, kFieldX, rowY);
        // The unit goes through fromUtf8 because "ºC" is not ASCII; the object name is plain
        // ASCII.
        addUnit(QLatin1String(r.unitName), QString::fromUtf8(r.unit), unitX, rowY);
        rowY += 28;
    }

    // Column headings as wide as the fields under them, in a smaller type so "Comfort" fits.
    QFont headingFont = font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 0.85);
    auto *comfort = new QLabel(QStringLiteral("Comfort"), m_panel);
    comfort->setGeometry(kFieldX, 284, kFieldStep - 2, 18);
    comfort->setFont(headingFont);
    auto *boost = new QLabel(QStringLiteral("Boost"), m_panel);
    boost->setGeometry(kFieldX + kFieldStep, 284, kFieldStep - 2, 18);
    boost->setFont(headingFont);
    // These are the rows of fan system 1 and 2, kept so that showSelectedFans() can move its
    // label; they must match the y values used below.
    m_fanRowY[0] = 304;
    m_fanRowY[1] = 332;
    addCaption(QStringLiteral("T06/10/11 Speed (%) : "), 304);
    addEdit("eepT0610ComfortSpeed", kFieldX, 304);
    addEdit("eepT0610BoostSpeed", kFieldX + kFieldStep, 304);
    addUnit(QStringLiteral("unitT0610Speed"), QStringLiteral("%"), kFieldX + 2 * kFieldStep, 304);
    addCaption(QStringLiteral("T15/20/21 Speed (%) : "), 332);
    addEdit("eepT1520ComfortSpeed", kFieldX, 332);
    addEdit("eepT1520BoostSpeed", kFieldX + kFieldStep, 332);
    addUnit(QStringLiteral("unitT1520Speed"), QStringLiteral("%"), kFieldX + 2 * kFieldStep, 332);
    m_selectedFans = new QLabel(QStringLiteral("Selected"), m_panel);
    m_selectedFans->setObjectName(QStringLiteral("dspSelectedKVBFans"));
    m_selectedFans->setGeometry(kFieldX + 3 * kFieldStep + 8, m_fanRowY[0], 60, 22);
    m_selectedFans->hide();

    addCaption(QStringLiteral("Heatpumpmode activated : "), 368);
    addCaption(QStringLiteral("Blow residual heat : "), 396);
    int checkY = 368;
    for (const char *name : {"eepHeatPumpModeActivated", "eepBlowResidualHeat"}) {
        auto *box = new QCheckBox(m_panel);
        box->setObjectName(QLatin1String(name));
        box->setProperty("Tag", findKvbField(QLatin1String(name))->tag);
        box->setGeometry(kFieldX, checkY, 24, 22);
        // Without its own background fill the box would not show the Window colour that paint()
        // sets.
        box->setAutoFillBackground(true);
        m_checks.insert(QLatin1String(name), box);
        // clicked is emitted for a user's click but not for setChecked(), so render() does not
        // report its own changes back as edits.
        connect(box, &QCheckBox::clicked, this,
                [this, n = QString::fromLatin1(name)](bool on) { Q_EMIT checkBoxClicked(n, on); });
        checkY += 28;
    }

    // The markers and their buttons.
    const int buttonX = kFieldX + 9 * kFieldStep + 8;
    for (const KvbMarker &m : kvbMarkers()) {
        // Parameter 6 selects the hot water slot and gets the row above those fields; the other
        // marker, parameter 98, gets the setpoint row.
        const int rowY = m.index == 6 ? 8 : 72;
        auto *label = new QLabel(QStringLiteral("Selected"), m_panel);
        label->setObjectName(QLatin1String(m.name));
        label->setAutoFillBackground(true);
        // Wider than its field: the marker row has nothing else in it, and "Selected" must be readable.
        label->setGeometry(kFieldX - kMarkerOffset, rowY, 62, 22);
        m_markers.insert(QLatin1String(m.name), label);
        m_markerRowY.insert(QLatin1String(m.name), rowY);
        // One signal serves all four buttons, so the tag carries both direction and parameter:
        // 2006 and 1006 for the water marker, 2098 and 1098 for the setpoint marker.
        const int plusTag = 2000 + m.index, minusTag = 1000 + m.index;
        addButton(m_panel, m.plusButton, QStringLiteral("+"), plusTag)->setGeometry(buttonX, rowY, 28, 24);
        addButton(m_panel, m.minusButton, QStringLiteral("-"), minusTag)->setGeometry(buttonX + 32, rowY, 28, 24);
    }

    auto *read = addButton(m_panel, "ReadEEPromFromKVB", QStringLiteral("Read settings KVB --> PC"));
    read->setGeometry(8, 440, 300, 30);
    connect(read, &QPushButton::clicked, this, &KvbSettingsPage::readRequested);
    auto *writeCompare =
        addButton(m_panel, "WriteAndCompareKVBRRProm", QStringLiteral("Write and compare settings PC --> KVB"));
    writeCompare->setGeometry(316, 440, 300, 30);
    connect(writeCompare, &QPushButton::clicked, this, &KvbSettingsPage::writeAndCompareRequested);
    // Reads the unit and shows what a write of the table would change; writes nothing.
    auto *compare = addButton(m_panel, "CompareWithUnit", QStringLiteral("Compare with unit"));
    compare->setGeometry(8, 478, 300, 30);
    connect(compare, &QPushButton::clicked, this, &KvbSettingsPage::compareWithUnitRequested);
    m_compare = new EepromCompareWindow(this);
    connect(m_compare, &EepromCompareWindow::writeChangesRequested, this, &KvbSettingsPage::writeChangesRequested);

    // Hidden buttons: other parts of the program press them.
    struct Hidden
    {
        const char *name;
        const char *text;
        void (KvbSettingsPage::*signal)();
    };
    // A hidden button still emits clicked when click() is called on it, so code that fetches one
    // through button() triggers the same signals as a user would. The first entry shares
    // readRequested with the visible read button.
    const Hidden hidden[] = {
        {"btnReadEEPromSettingsPCS", "btnReadEEPromSettingsPCS", &KvbSettingsPage::readRequested},
        {"WriteEEPromToKVB", "Write settings PC --> KVB", &KvbSettingsPage::writeRequested},
        {"CompareReadEEPRomDataWithWrittenData", "CompareReadEEPRomDataWithWrittenData",
         &KvbSettingsPage::compareRequested},
        {"EepromDataToProgramFields", "EepromDataToProgramFields", &KvbSettingsPage::refillRequested},
        {"PCFieldsToEEPROM", "PCFieldsToEEPROM", &KvbSettingsPage::fieldsToImageRequested},
        {"CheckKVBGetallen", "CheckKVBGetallen", &KvbSettingsPage::pageCheckRequested},
    };
    for (const Hidden &h : hidden) {
        auto *b = addButton(m_panel, h.name, QLatin1String(h.text));
        b->hide();
        connect(b, &QPushButton::clicked, this, h.signal);
    }
    // Tag 0 is not negative, so pressing this emits stepRequested(0).
    addButton(m_panel, "SendCommand", QStringLiteral("sendcommand"), 0)->hide();

    // The "Settings" panel: the list of settings tables and, below it, Open, Save and Delete.
    m_settingsPanel = new QGroupBox(QStringLiteral("Settings"), this);
    m_settingsPanel->setObjectName(QStringLiteral("SettingsPanelKVB"));
    m_settingsPanel->setGeometry(780, 28, 220, 330);
    auto *panelLayout = new QVBoxLayout(m_settingsPanel);
    m_fileList = new FileListBox(m_settingsPanel);
    m_fileList->setObjectName(QStringLiteral("SettingsFileListBoxKVB"));
    m_fileList->setMask(QStringLiteral("*.DBI"));
    panelLayout->addWidget(m_fileList, 1);
    // The three buttons sit in a widget of their own so that useFileList() can move them to
    // another panel in one piece.
    m_fileButtons = new QWidget(m_settingsPanel);
    m_fileButtons->setObjectName(QStringLiteral("SettingsFileButtonsKVB"));
    auto *buttonsLayout = new QVBoxLayout(m_fileButtons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    struct FileButton
    {
        const char *name;
        const char *text;
        void (KvbSettingsPage::*signal)();
    };
    const FileButton fileButtons[] = {{"BitBtn14", "Open", &KvbSettingsPage::openRequested},
                                      {"BitBtn15", "Save", &KvbSettingsPage::saveRequested},
                                      {"BitBtn16", "Delete", &KvbSettingsPage::deleteRequested}};
    for (const FileButton &f : fileButtons) {
        auto *b = addButton(m_fileButtons, f.name, QLatin1String(f.text));
        buttonsLayout->addWidget(b);
        connect(b, &QPushButton::clicked, this, f.signal);
    }
    panelLayout->addWidget(m_fileButtons);

    render(KvbPageState::initial());
}

// The name must exist in the field table, because its tag is read from the lookup result without a
// null check. Registering the edit in m_edits is what makes render() and eventFilter() handle it.
QLineEdit *KvbSettingsPage::addEdit(const char *name, int x, int y, int width)
{
    auto *edit = new QLineEdit(m_panel);
    const QString n = QLatin1String(name);
    edit->setObjectName(n);
    edit->setProperty("Tag", findKvbField(n)->tag);
    edit->setGeometry(x, y, width, 22);
    edit->setValidator(new TypingLengthLimit(edit));
    edit->installEventFilter(this);
    m_edits.insert(n, edit);
    // textEdited reports changes made by the user only, so the setText() in render() does not come
    // back as an edit.
    connect(edit, &QLineEdit::textEdited, this, [this, n](const QString &text) { Q_EMIT fieldEdited(n, text); });
    return edit;
}

QLabel *KvbSettingsPage::addCaption(const QString &text, int y)
{
    // The caption ends at 8 + 234 = 242, 8 pixels before the first field; the offset of 2 centres
    // its 18 pixels on a field 22 high.
    auto *label = new QLabel(text, m_panel);
    label->setGeometry(8, y + 2, kFieldX - 16, 18);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A unit box is a disabled line edit that is not entered in m_edits, so rendering and the edit
// signals pass it by.
void KvbSettingsPage::addUnit(const QString &name, const QString &unit, int x, int y)
{
    auto *box = new QLineEdit(unit, m_panel);
    box->setObjectName(name);
    box->setEnabled(false);
    box->setGeometry(x, y, 36, 22);
}

QPushButton *KvbSettingsPage::addButton(QWidget *parent, const char *name, const QString &text, int tag)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    m_buttons.insert(QLatin1String(name), b);
    // Zero and above mark a step button, which gets the Tag property and emits stepRequested; a
    // negative tag leaves the connection to the caller.
    if (tag >= 0) {
        b->setProperty("Tag", tag);
        connect(b, &QPushButton::clicked, this, [this, tag]() { Q_EMIT stepRequested(tag); });
    }
    return b;
}

// Finds the file buttons as well, wherever useFileList() has put them, and gives null for an
// unknown name.
QAbstractButton *KvbSettingsPage::button(const QString &name) const
{
    return m_buttons.value(name);
}

// Only watches the registered edits and passes the event on to the base class, so the field still
// handles its keys and focus itself.
bool KvbSettingsPage::eventFilter(QObject *watched, QEvent *event)
{
    const QString name = watched->objectName();
    if (m_edits.contains(name)) {
        // By the time a key is released its press has already changed the text, so a receiver of
        // this signal sees the new content.
        if (event->type() == QEvent::KeyRelease) {
            Q_EMIT fieldKeyReleased(name);
        } else if (event->type() == QEvent::FocusOut) {
            // Another window coming to the front (a message box, the message window) does not leave the
            // field; only moving to another control of this window does.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                Q_EMIT fieldLeft(name);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Looks up each control by the key in the state; a name without a widget is skipped. Safe to
// repeat with the same state, as unchanged texts and colours are not set again.
void KvbSettingsPage::render(const KvbPageState &state)
{
    bool hintsShown = false;
    for (auto it = state.edits.cbegin(); it != state.edits.cend(); ++it) {
        QLineEdit *edit = m_edits.value(it.key());
        if (!edit)
            continue;
        // setText() moves the cursor to the end and drops the selection, so an equal text is left
        // alone; otherwise a render after each keystroke would disturb typing in the middle of a
        // field.
        if (edit->text() != it->text)
            edit->setText(it->text);
        paint(edit, QPalette::Base, it->colour);
        edit->setProperty(kMaxLengthProperty, it->maxLength);
        QString hint = it->hint;
        hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        edit->setToolTip(hint);
        hintsShown = hintsShown || !hint.isEmpty();
    }
    // The tooltip palette and font apply to the whole application, so they are left alone until
    // some field really has a hint.
    if (hintsShown) {
        QPalette tips = QToolTip::palette();
        tips.setColor(QPalette::ToolTipBase, toColor(FieldColour::Lime));
        QToolTip::setPalette(tips);
        QFont font = QToolTip::font();
        font.setPointSize(14);
        QToolTip::setFont(font);
    }
    for (auto it = state.checked.cbegin(); it != state.checked.cend(); ++it)
        if (QCheckBox *box = m_checks.value(it.key()))
            box->setChecked(*it);
    for (auto it = state.checkColours.cbegin(); it != state.checkColours.cend(); ++it)
        if (QCheckBox *box = m_checks.value(it.key()))
            paint(box, QPalette::Window, *it);
    for (const KvbMarker &m : kvbMarkers()) {
        const QString name = QLatin1String(m.name);
        QLabel *label = m_markers.value(name);
        const MarkerState ms = state.markers.value(name);
        paint(label, QPalette::Window, ms.colour);
        // For slot 3 of the water marker the field is eepHotWaterT3 at 250 + 2 * 48 = 346, and the
        // label goes to 343. If no such field exists the label keeps its place.
        if (QLineEdit *field = m_edits.value(QLatin1String(m.slotPrefix) + QString::number(ms.slot)))
            label->move(field->x() - kMarkerOffset, m_markerRowY.value(name));
    }
}

void KvbSettingsPage::setCaption(const QString &text, FieldColour colour)
{
    m_caption->setText(text);
    m_captionColour = colour;
    paint(m_caption, QPalette::Window, colour);
}

QString KvbSettingsPage::captionText() const
{
    return m_caption->text();
}

// Switches the page to a list supplied by the window and gives up its own. Null or the list
// already in use changes nothing; the page does not become the owner of the new list.
void KvbSettingsPage::useFileList(FileListBox *list)
{
    if (!list || list == m_fileList)
        return;
    // Only the catch-all mask is narrowed; a list that already filters keeps its own mask.
    if (list->mask() == QLatin1String("*"))
        list->setMask(QStringLiteral("*.DBI"));
    m_fileList = list;
    // The buttons go beside the window's list when its panel stacks its widgets; otherwise they stay here.
    if (auto *layout = qobject_cast<QBoxLayout *>(list->parentWidget() ? list->parentWidget()->layout() : nullptr)) {
        // Adding the buttons to the other layout gives them a new parent. This must happen before
        // the panel is deleted, or they would be destroyed along with it.
        layout->addWidget(m_fileButtons);
        // On a later call the pointer is already null and the delete does nothing.
        delete m_settingsPanel;
        m_settingsPanel = nullptr;
        // Without its own file panel the page ends at the settings panel's right edge.
        setMinimumWidth(m_panel->geometry().right() + 1);
    } else if (m_settingsPanel) {
        // The panel is gone once the buttons moved to an earlier list; then there is no own list left either.
        delete m_settingsPanel->findChild<FileListBox *>(QStringLiteral("SettingsFileListBoxKVB"));
    }
}

// The comparison window has a write button of its own, so it has to follow the same switch as the
// three buttons here.
void KvbSettingsPage::setTransferButtonsEnabled(bool on)
{
    m_buttons.value(QStringLiteral("ReadEEPromFromKVB"))->setEnabled(on);
    m_buttons.value(QStringLiteral("WriteAndCompareKVBRRProm"))->setEnabled(on);
    m_buttons.value(QStringLiteral("CompareWithUnit"))->setEnabled(on);
    m_transfersEnabled = on;
    // Enabling transfers again does not by itself permit writing; the last comparison must also
    // have been writable.
    m_compare->setWritable(m_comparisonWritable && on);
}

void KvbSettingsPage::showComparison(const SettingsDiff &diff, bool writable)
{
    m_comparisonWritable = writable;
    m_compare->render(diff, writable && m_transfersEnabled);
    // Placed only when it is about to appear, so a window the user has moved stays where it is
    // when a new comparison arrives.
    if (!m_compare->isVisible()) {
        // Beside the page, where the table's values are.
        const QPoint topRight = mapToGlobal(QPoint(m_panel->geometry().right() + 8, m_panel->y()));
        m_compare->move(topRight);
    }
    m_compare->show();
    m_compare->raise();
}

// Remembers the wish even while transfers are disabled, so that setTransferButtonsEnabled(true)
// can apply it later.
void KvbSettingsPage::setComparisonWritable(bool writable)
{
    m_comparisonWritable = writable;
    m_compare->setWritable(writable && m_transfersEnabled);
}

void KvbSettingsPage::showComparisonOutdated()
{
    // Cleared so that enabling the transfer buttons later does not make the outdated comparison
    // writable again.
    m_comparisonWritable = false;
    m_compare->showOutdated();
}

void KvbSettingsPage::showSelectedFans(int fanSystem)
{
    // System 1 puts the label on the T06/10/11 row at 304 and system 2 on the T15/20/21 row at
    // 332; any other value hides it, which also keeps the array index within 0 and 1.
    if (fanSystem == 1 || fanSystem == 2) {
        m_selectedFans->move(m_selectedFans->x(), m_fanRowY[fanSystem - 1]);
        m_selectedFans->show();
    } else {
        m_selectedFans->hide();
    }
}

FanSettingsPage::FanSettingsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FanSettingsPage"));
    setMinimumSize(1140, 320);
    // The step must equal the 55 pixels used in fanLabelLeft(), or the selected-speed labels would
    // drift away from the columns. The last field starts at 120 + 17 * 55 = 1055 and ends at 1105,
    // within the minimum width.
    constexpr int firstX = 120, step = 55;
    auto *caption = new QLabel(QStringLiteral("Fan speeds : "), this);
    caption->setGeometry(8, 40, firstX - 16, 22);
    for (int n = 0; n < kFanFieldCount; ++n) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("FSP%1").arg(n + 1));
        edit->setGeometry(firstX + n * step, 40, 50, 22);
        m_fsp[n] = edit;
    }
    // Runs parallel to fanLabelNames() and to the labels in FanPageState, so all three must keep
    // the same order.
    static const char *const rowCaptions[5] = {"H1 : ", "C1 : ", "H11 : ", "H12 : ", "H13 : "};
    for (int i = 0; i < 5; ++i) {
        auto *rowCaption = new QLabel(QLatin1String(rowCaptions[i]), this);
        rowCaption->setGeometry(8, 80 + i * 28, 50, 22);
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(fanLabelNames()[size_t(i)]));
        label->setGeometry(firstX, 80 + i * 28, 50, 22);
        m_labels[i] = label;
    }
    auto *writeAll = new QPushButton(QStringLiteral("Write all settings from PC to OMXC"), this);
    writeAll->setObjectName(QStringLiteral("btnWriteAllSettingsOMXC"));
    writeAll->setGeometry(8, 230, 300, 30);
    auto *cancel = new QPushButton(QStringLiteral("Cancel write settings from PC to OMXC"), this);
    cancel->setObjectName(QStringLiteral("btnCancelWriteSettingsOMXC"));
    cancel->setGeometry(316, 230, 300, 30);
    auto *read = new QPushButton(QStringLiteral("Read settings from OMXC to PC"), this);
    read->setObjectName(QStringLiteral("btnReadEEPromSettings"));
    read->setGeometry(624, 230, 300, 30);
    connect(read, &QPushButton::clicked, this, &FanSettingsPage::readRequested);
}

void FanSettingsPage::render(const FanPageState &state)
{
    for (int n = 0; n < kFanFieldCount; ++n)
        m_fsp[n]->setText(state.fsp[n]);
    for (int i = 0; i < 5; ++i) {
        m_labels[i]->setText(state.labels[i].text);
        // Measured from the real position of FSP1, so the labels follow if that field is moved;
        // only x changes and each label keeps its row.
        m_labels[i]->move(fanLabelLeft(m_fsp[0]->x(), state.labels[i].selector), m_labels[i]->y());
    }
}

} // namespace vc
