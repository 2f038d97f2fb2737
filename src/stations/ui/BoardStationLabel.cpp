// The board station window's settings and its label page.

#include "stations/ui/BoardStationForm.h"

#include "common/IniFile.h"
#include "common/MessageWindow.h"
#include "labels/LabelPage.h"
#include "labels/LabelPrinting.h"
#include "production/core/DeviceTypeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vc {

// The page's layout has to be a QVBoxLayout already, because the casts below do not check it. This
// has to run before the other label methods, which use labelPage and offsetNotice without a null
// test.
void BoardStationForm::buildLabelPage(QWidget *page)
{
    // An output given in the setup is kept, and the printer is only the default. From here on the
    // pointer is set, which labelOutput(), printComposedLabel() and BitBtn2Click() rely on when
    // they dereference it.
    if (!m_setup.output)
        m_setup.output = std::make_unique<PrinterOutput>();
    labelPage = new LabelPage(m_labelProfile, LabelPage::Kind::Station);
    labelPage->setObjectName(QStringLiteral("LabelPage"));
    labelPage->makeLabelButton()->setObjectName(QStringLiteral("brnMakeLabel"));
    labelPage->printButton()->setObjectName(QStringLiteral("btnPrintLabel"));
    labelPage->saveButton()->setObjectName(QStringLiteral("BitBtn21"));
    labelPage->printerSettingsButton()->setObjectName(QStringLiteral("BitBtn2"));
    // The booster's label and its printed copy side by side are wider than a line PC's screen: the page
    // scrolls rather than pushing the side panel off it.
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The scroll area takes ownership of labelPage. Being resizable, it stretches the page to fill
    // the space and scrolls only once the page would go below its minimum size.
    area->setWidget(labelPage);
    offsetNotice = new QLabel;
    offsetNotice->setObjectName(QStringLiteral("OffsetNotice"));
    offsetNotice->setWordWrap(true);
    offsetNotice->setMargin(6);
    offsetNotice->setStyleSheet(QStringLiteral("#OffsetNotice { background-color: #ffd27f; }"));
    offsetNotice->hide();
    // The notice sits above the scroll area, not in it, so it stays in view while the label
    // scrolls. The area's stretch of 1 gives it the remaining height.
    static_cast<QVBoxLayout *>(page->layout())->addWidget(offsetNotice);
    static_cast<QVBoxLayout *>(page->layout())->addWidget(area, 1);
    connect(labelPage, &LabelPage::makeLabelClicked, this, &BoardStationForm::brnMakeLabelClick);
    connect(labelPage, &LabelPage::printClicked, this, [this] { btnPrintLabelClick(); });
    connect(labelPage, &LabelPage::saveClicked, this, &BoardStationForm::BitBtn21Click);
    connect(labelPage, &LabelPage::printerSettingsClicked, this, &BoardStationForm::BitBtn2Click);
}

QString BoardStationForm::deviceTypeFilePath() const
{
    // The parts are joined without a separator, so startFolder has to end in one: "C:/app/" gives
    // "C:/app/inifiles/" and then the file name.
    return m_setup.startFolder + QStringLiteral("inifiles/") + QString::fromLatin1(devicetype::kFileName);
}

void BoardStationForm::readLabelSettings()
{
    // The offsets (missing keys: 0) and QR placement, then the template picture when there is one.
    const DeviceTypeFile file(deviceTypeFilePath());
    labelPage->readSettings(file);
    showOffsetNotice();
    const QString picture = m_setup.startFolder + QString::fromLatin1(kTemplateFolder) + QLatin1Char('/')
                            + m_labelProfile.templateFile;
    // A missing picture is normal and passes silently. Only one that exists but cannot be read is
    // reported.
    if (QFileInfo::exists(picture)) {
        QString error;
        if (!labelPage->loadTemplateFile(picture, &error))
            tell(QStringLiteral("Label template %1 could not be read (%2); the built-in template stays.")
                     .arg(QDir::toNativeSeparators(picture), error));
    }
}

void BoardStationForm::showOffsetNotice()
{
    // Asked again after each read and each successful save, so the notice follows where the
    // offsets now come from.
    const bool fromScreen = labelPage->offsetsFromScreen();
    offsetNotice->setText(fromScreen ? screenOffsetsNotice({QStringLiteral("this station's label")}) : QString());
    offsetNotice->setVisible(fromScreen);
}

void BoardStationForm::brnMakeLabelClick()
{
    labelPage->compose();
}

QImage BoardStationForm::printedLabel() const
{
    return labelPage->printedLabel();
}

LabelOutput &BoardStationForm::labelOutput() const
{
    return *m_setup.output;
}

QCoro::Task<bool> BoardStationForm::printComposedLabel(QString *why, StopToken stop)
{
    const PrintOutcome outcome = co_await m_setup.output->print(labelPage->printedLabel(), stop);
    // The reason is written only on failure, and a caller that does not want it may pass null.
    if (!outcome.printed && why)
        *why = outcome.error;
    co_return outcome.printed;
}

QCoro::Task<bool> BoardStationForm::btnPrintLabelClick()
{
    const StopToken stop = m_printScope.token();
    QString error;
    const bool printed = co_await printComposedLabel(&error, stop);
    // Once a stop is requested the result is false and no message appears, even if the label did
    // come out of the printer.
    if (stop.stopRequested())
        co_return false;
    if (!printed)
        tell(QStringLiteral("The label was not printed: %1.").arg(error));
    co_return printed;
}

bool BoardStationForm::BitBtn21Click()
{
    QString error;
    // The notice is worked out again only after a successful save. A failed one leaves it as it
    // was and reports the file and the reason.
    if (labelPage->saveOffsets(deviceTypeFilePath(), &error)) {
        showOffsetNotice();
        return true;
    }
    tell(QStringLiteral("The label offsets could not be saved in %1: %2")
             .arg(QDir::toNativeSeparators(deviceTypeFilePath()), error));
    return false;
}

void BoardStationForm::BitBtn2Click()
{
    m_setup.output->setUp(this);
}

void BoardStationForm::setLabelField(LabelField field, const QString &text)
{
    labelPage->setFieldText(field, text);
}

QString BoardStationForm::labelField(LabelField field) const
{
    return labelPage->fieldText(field);
}

void BoardStationForm::tell(const QString &line)
{
    // The message window is optional; without one the line is dropped.
    if (!m_setup.messages)
        return;
    m_setup.messages->addLine(line);
    m_setup.messages->setColour(MessageWindow::Colour::Red);
    m_setup.messages->showMessages();
}

} // namespace vc
