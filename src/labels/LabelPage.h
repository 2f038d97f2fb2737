#pragma once
// One label page: the template with its text fields over it ("Original Label"), the printed-label image,
// "Make Label", the print button, the four capture offsets with "SAVE". The label window has seven of them;
// each board station places one with its own profile.
//
// A label is composed by rendering the page's own template area (template, fields, sticker, QR code) into a
// bitmap, never by copying the screen: a window covering the label window, or the window being partly off
// the screen or hidden, does not change the label. The offsets keep their meaning as moves of the copied
// rectangle's edges relative to the template (captureRect); what lies beyond the template is the area's
// plain background.

#include "labels/LabelLayout.h"
#include "production/core/DeviceTypeFile.h"

#include <QHash>
#include <QImage>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace vc {

// The template with its fields: only children that take part in the label.
class LabelCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit LabelCanvas(const LabelProfile &profile, QWidget *parent = nullptr);

    void setTemplate(const QImage &picture);
    const QImage &templatePicture() const { return m_template; }
    QSize templateSize() const { return m_template.size(); }

    void setFieldText(LabelField field, const QString &text);
    QString fieldText(LabelField field) const;
    QLabel *fieldLabel(LabelField field) const { return m_fields.value(int(field)); }
    void setMainsStickerVisible(bool visible);
    bool mainsStickerVisible() const;
    // The QR code of the serial number field; nullopt removes it.
    void setQrPlacement(std::optional<QRect> box);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshQr();

    const LabelProfile &m_profile;
    QImage m_template;
    QHash<int, QLabel *> m_fields;
    QLabel *m_sticker = nullptr;
    QLabel *m_qr = nullptr;
    std::optional<QRect> m_qrBox;
};

// What the label window and a station's label page say while pages (by their captions) still have offsets
// saved when a label was a copy of the screen: that their labels print shifted, and how to calibrate them.
QString screenOffsetsNotice(const QStringList &pages);

class LabelPage : public QWidget
{
    Q_OBJECT
public:
    enum class Kind {
        Window,  // "Original Label", "Printed Label", "Make Label", "Reprint", "Printing OK", "SAVE"
        Station, // "Source Label  : ", "Printing Label : ", "Adjustment : ", "SAVE", "Make Label",
                 // "Print Label", "PRINTER Settings"
    };
    LabelPage(const LabelProfile &profile, Kind kind, QWidget *parent = nullptr);

    const LabelProfile &profile() const { return m_profile; }
    LabelCanvas *canvas() const { return m_canvas; }

    void setFieldText(LabelField field, const QString &text) { m_canvas->setFieldText(field, text); }
    QString fieldText(LabelField field) const { return m_canvas->fieldText(field); }

    // The offsets in force. setOffsets() fills the spin boxes as loading does: no offsetsEdited().
    LabelOffsets offsets() const { return m_offsets; }
    void setOffsets(const LabelOffsets &offsets);

    // The page's offsets (A..D, without a change signal) and QR code placement ("QR") from its section.
    void readSettings(const DeviceTypeFile &file);
    // "SAVE": the four offsets into the page's section of the device-type file, marked as measured from the
    // template's edges, and nothing else.
    bool saveOffsets(const QString &deviceTypeFile, QString *error);
    // The offsets read were saved when a label was a copy of the screen, and no SAVE has stored them since.
    bool offsetsFromScreen() const { return m_offsetsFromScreen; }
    // Replaces the built-in template by a picture file; false with the reason when it cannot be read (the
    // template stays as it was).
    bool loadTemplateFile(const QString &path, QString *error);

    // Renders the template area through the offsets into a new printed-label bitmap and shows it.
    const QImage &compose();
    const QImage &printedLabel() const { return m_printed; }

    // Room under the page's own controls for extra ones (the special label's edit boxes).
    QVBoxLayout *extras() const { return m_extras; }

    QPushButton *makeLabelButton() const { return m_make; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *printingOkButton() const { return m_ok; } // nullptr on a station page
    QPushButton *saveButton() const { return m_save; }
    QPushButton *printerSettingsButton() const { return m_printerSettings; } // nullptr on a window page
    QSpinBox *offsetBox(int index) const { return m_spins[index]; }       // 0..3 = A..D

    static QColor areaColour();

Q_SIGNALS:
    void makeLabelClicked();
    void printClicked();
    void printingOkClicked();
    void saveClicked();
    void printerSettingsClicked();
    // The operator changed an offset; offsets() already holds the four new values.
    void offsetsEdited();

private:
    void takeOverSpins();

    const LabelProfile &m_profile;
    QWidget *m_area = nullptr; // the template and a margin of background around it
    LabelCanvas *m_canvas = nullptr;
    QLabel *m_printedView = nullptr;
    QImage m_printed;
    LabelOffsets m_offsets;
    bool m_loading = false;
    bool m_offsetsFromScreen = false;
    QSpinBox *m_spins[4] = {};
    QPushButton *m_make = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_printerSettings = nullptr;
    QVBoxLayout *m_extras = nullptr;
};

} // namespace vc
