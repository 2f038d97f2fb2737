#pragma once
// INI files as the Windows private-profile functions read and write them. Every settings, device-type,
// language, EEPROM and record file of the system is such a file, and other installations (and people with
// a text editor) read the same files, so the rules are those of that API, not of QSettings:
//   - section and key names compare case-insensitively; the first occurrence of a section, and of a key
//     inside it, wins; later duplicates are invisible;
//   - blanks (spaces, tabs) around section names, keys and values are trimmed; a value enclosed in a
//     matching pair of single or double quotes is read without them;
//   - lines starting with ';' are comments; lines without '=' and lines before the first section carry no
//     key;
//   - a write changes or adds exactly one line: every other line, comment and blank line stays byte for
//     byte as it was; a new key goes right after the last key line of its section, a new section at the
//     end of the file; a missing file is created (its folder is not);
//   - files are 8-bit Windows-1252; lines written end in CR LF; reading also accepts LF alone.
//
// The file is read once, when the object is made (reload() reads it again); changes made by others later
// are not seen. Lines keep sharing the bytes read until they are changed, so a file costs little more than
// its own size in memory, and a big file that several objects read unchanged is parsed only once (see
// reload()). Each write stores the whole file at once through a temporary file that replaces the old
// one, so a failed write leaves the old file as it was. Bulk writers open a batch so that, say, a table of
// 1001 keys is one file write instead of 1001:
//     vc::IniFile ini(path);
//     ini.beginBatch();
//     for (...) ini.writeInteger(...);
//     if (!ini.commit()) report(ini.errorString());

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vc {

// The 8-bit code page of the unit files. Characters outside it are written as '?'.
QString fromWindows1252(QByteArrayView bytes);
QByteArray toWindows1252(QStringView text);
// What keeps text from being one value on one line of such a file: a line break or other control character
// (it would write lines of its own), or a character the code page has no byte for (it would be written as
// '?'). Empty when the text fits.
QString unfitFileValue(QStringView text);
// The first character that keeps text from being such a value, for callers that say why in words of their own.
struct UnfitCharacter
{
    enum class Kind { None, LineBreak, Control, NotInCodePage };
    Kind kind = Kind::None;
    QChar character;
    explicit operator bool() const { return kind != Kind::None; }
};
UnfitCharacter findUnfitCharacter(QStringView text);

class IniFile
{
public:
    explicit IniFile(const QString &path);
    // Takes content as the file's bytes instead of reading path (writes still go to path).
    IniFile(const QString &path, const QByteArray &content);
    // An uncommitted batch is written here as a last resort; call commit() to learn whether it worked.
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    QString fileName() const { return m_path; }
    // Reads the file again (pending batch changes are dropped). A file that cannot be read reads as empty.
    void reload();
    // Whether the file could be read at the last (re)load; a missing file is not an error.
    bool readFailed() const { return m_readFailed; }

    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    double readFloat(const QString &section, const QString &key, double def) const;
    // Like the toolkit's: an integer, non-zero is true.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // Keys in file order (first occurrences only).
    QStringList readSection(const QString &section) const;
    // Section names in file order (first occurrences only).
    QStringList readSections() const;
    // "key=value" for each key, in file order, values trimmed.
    QStringList readSectionValues(const QString &section) const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;

    // Each returns false when the file could not be written (errorString() says why) or when the name or
    // value cannot be stored in an INI line (line breaks, '=' in a key, ']' in a section name, empty names).
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeFloat(const QString &section, const QString &key, double value);
    bool writeBool(const QString &section, const QString &key, bool value);
    // Removes the section's header and every line up to the next section header.
    bool eraseSection(const QString &section);
    // Removes the key's line; true also when there was no such key.
    bool deleteKey(const QString &section, const QString &key);

    // Collects writes in memory until commit(), which stores them in one file write. Reads see the pending
    // writes. When commit() fails the changes stay pending and the batch stays open, so it can be retried.
    void beginBatch();
    bool commit();
    bool inBatch() const { return m_batch; }

    QString errorString() const { return m_error; }
    // How many times file contents have been parsed in this process: shows whether objects over an
    // unchanged big file share one parse.
    static quint64 parses();
    // The bytes a write stores now (the file as read, with the changes made through this object).
    QByteArray content() const;

private:
    enum class Eol : quint8 { None, Lf, CrLf }; // None: a last line without a terminator
    // A file of millions of short lines is millions of these: they stay small, and an unchanged line
    // points into the bytes read instead of owning a copy.
    struct Line
    {
        QByteArray raw;       // the line as in the file, without its terminator
        qsizetype nameAt = 0; // the section or key name inside raw, trimmed
        qsizetype nameLen = 0;
        enum Kind : quint8 { Other, Section, Key } kind = Other;
        Eol eol = Eol::CrLf;

        QByteArrayView nameBytes() const { return QByteArrayView(raw).sliced(nameAt, nameLen); }
        QString name() const;
        bool nameIs(QStringView wanted) const;
    };
    struct Parsed;

    static QList<Line> parse(const QByteArray &data);
    static Line classify(QByteArray raw, Eol eol);
    // Index of the first header of section, or -1.
    qsizetype findSection(const QString &section) const;
    // One past the section's last line (the next header or the end).
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(qsizetype header, const QString &key) const;
    QString rawValue(qsizetype keyLine) const;
    bool store(); // writes now unless a batch is open
    bool writeOut();
    bool fail(const QString &why);

    QString m_path;
    QByteArray m_data; // the bytes read; unchanged lines point into them
    QList<Line> m_lines;
    bool m_readFailed = false;
    bool m_batch = false;
    bool m_dirty = false;
    QString m_error;
};

} // namespace vc
