#pragma once
// A list of the files in one folder that match a mask, like the file list boxes of the main window (log
// files, manuals, settings tables). Masks match without regard to case, so "*.DBI" also lists "x.dbi".
// The list is read when the folder or mask is set and again on refresh(); it does not watch the folder
// itself (the folder monitor asks for a refresh).

#include <QListWidget>
#include <QString>
#include <QStringList>

namespace vc {

class FileListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);

    QString directory() const { return m_directory; }
    // Also refreshes.
    void setDirectory(const QString &dir);
    QString mask() const { return m_mask; }
    // Several masks may be given separated by ';'. Also refreshes.
    void setMask(const QString &mask);

    // File names (without folder), sorted, as listed.
    QStringList fileNames() const;
    // Full path of the selected file, or empty when none is selected.
    QString fileName() const;
    // Selects the entry with this file name; false when it is not listed.
    bool selectFile(const QString &name);

public Q_SLOTS:
    // Re-reads the folder, keeping the selection when the selected file is still there.
    void refresh();

private:
    QString m_directory;
    QString m_mask = QStringLiteral("*");
};

} // namespace vc
