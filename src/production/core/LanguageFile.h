#pragma once
// The operator language file "Language.ini" (ini folder):
//
//   [nLanguageCode]  CODE=<L>                    the language to use; 1 when absent
//   [CODE<L>]        <object name>=<text>        one line per translatable control
//                    Panel241..Panel244          DV sensor instructions (both, water only, room only, none)
//                    Panel541..Panel544          the same for SO
//                    Panel821..Panel824          the same for MI
//                    Msg...                      the parts of the line's messages (LineMessages)
//
// The production window's pages register their translatable controls in TranslatableTexts as they are
// built (object name -> how to get and set its text), so a page added later brings its own entries; reading
// applies the chosen language to every registered control, writing stores their current texts as the
// starting point of a translation. A control whose text is missing or empty in the file keeps the text it was
// designed with (the text it had when it was registered): a button never goes blank.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace vc {

class TranslatableTexts
{
public:
    using Getter = std::function<QString()>;
    using Setter = std::function<void(const QString &)>;

    // In registration order, which is the order the texts are written in. A second registration of the
    // same name replaces the first. The text the control has now is its design text.
    void add(const QString &objectName, Getter get, Setter set);
    // For tests and plain data: a text kept in a variable that outlives the registry.
    void add(const QString &objectName, QString *text);

    int size() const { return int(m_entries.size()); }
    QStringList names() const;
    bool contains(const QString &objectName) const;
    QString text(const QString &objectName) const;
    bool setText(const QString &objectName, const QString &text);
    QString designText(const QString &objectName) const;

private:
    struct Entry
    {
        QString name;
        Getter get;
        Setter set;
        QString design;
    };
    std::vector<Entry> m_entries;
};

// The line's messages that are made of parts (a field, why its value is refused) and so would mix languages if
// one part came from elsewhere: each part is a text of the language file too (keys "Msg..."), so a message is
// in the line's language throughout. The design texts are Dutch, as the line's other operator texts.
class LineMessages
{
public:
    enum class Id {
        UnfitCaption,      // "Ongeldige invoer"
        UnfitInput,        // "%1 wordt niet gebruikt: het bevat %2" (field, why)
        UnfitRecordValue,  // "%1 \"%2\" bevat %3" (record key, value, why)
        LineBreak,         // "een regeleinde"
        ControlCharacter,  // "het stuurteken U+%1"
        NotInCodePage,     // "het teken \"%1\", dat Windows-1252 niet kent"
        FieldOrderNr,      // "Ordernummer"
        FieldConfigCode,   // "Configuratiecode"
        FieldToNumber,     // "TO nummer"
        RecordNowhere,     // the record could not be written anywhere
        RecordKeptIn,      // "%1": where the record was kept instead
        ResultNotKept,     // "%1" serial number, "%2" PASS or FAIL
        ResultNotKeptLine, // the ERRORS line of the same
        SeeDiagnosticLog,  // where the cause is told
        Count
    };
    LineMessages();

    QString text(Id id) const { return m_texts[size_t(id)]; }
    static QString key(Id id);
    // Registers every message with the language file's registry, so reading a language sets them.
    void registerWith(TranslatableTexts &texts);
    // Why text cannot stand as one value on one line of the line's files, in these words; empty when it can.
    QString unfitReason(QStringView value) const;
    // The design (Dutch) texts, for callers without a production window.
    static const LineMessages &designed();

private:
    std::array<QString, size_t(Id::Count)> m_texts;
};

enum class SensorCase { Both = 0, WaterOnly = 1, RoomOnly = 2, None = 3 };

// The sensor step's instruction per family (DV, SO, MI), language (0..4) and case: entry 4 * L + case of
// the family's table of 20.
class SensorTexts
{
public:
    static constexpr int kLanguages = 5;
    static constexpr int kCases = 4;
    static constexpr int kEntries = kLanguages * kCases;

    // Empty for a family without a sensor step or a language outside 0..4.
    QString text(int familyIndex, int language, SensorCase c) const;
    // False (and nothing stored) outside the tables.
    bool setText(int familyIndex, int language, SensorCase c, const QString &text);
    // Entry 0..19 of a family's table, as the sequences index it.
    QString entry(int familyIndex, int index) const;
    // "Panel241" .. "Panel824"; empty for a family without a sensor step.
    static QString key(int familyIndex, SensorCase c);
    static bool hasSensorStep(int familyIndex);

private:
    std::array<QString, kEntries> *table(int familyIndex);
    const std::array<QString, kEntries> *table(int familyIndex) const;
    std::array<QString, kEntries> m_dv;
    std::array<QString, kEntries> m_so;
    std::array<QString, kEntries> m_mi;
};

namespace language {
inline constexpr char kFileName[] = "Language.ini";
// "CODE" + language in decimal.
QString sectionName(int language);
// The language the file asks for (1 when it does not say).
int chosenLanguage(const QString &path);
} // namespace language

struct LanguageReadResult
{
    int language = 1;
    // False when the language has no room in the sensor tables (outside 0..4): the tables stay as they were.
    bool sensorTextsRead = false;
    // Why the file gave no texts at all (missing, unreadable, no section for the language); empty when it did.
    QString problem;
    bool fileMissing = false;
    // Controls without a text in the language, which kept their design texts.
    QStringList missing;
};
// Applies the chosen language's texts to every registered control and reads its sensor texts.
LanguageReadResult readLanguageFile(const QString &path, TranslatableTexts &texts, SensorTexts &sensors);
// Writes every registered control's current text into the chosen language's section, in one write. The
// sensor texts are maintained by hand and not written. False with *error when the file could not be written.
bool writeLanguageFile(const QString &path, const TranslatableTexts &texts, QString *error = nullptr);

} // namespace vc
