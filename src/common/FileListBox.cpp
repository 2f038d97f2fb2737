/*
 * Lists the files of one folder that match the masks, using the list widget's own items as the
 * only store of names. Setting the folder or the mask leads to refresh(), which empties and
 * refills the list and then selects the earlier name again through selectFile().
 */
#include "common/FileListBox.h"

#include <QDir>

namespace vc {

FileListBox::FileListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void FileListBox::setDirectory(const QString &dir)
{
    m_directory = dir;
    refresh();
}

// An empty mask splits into no masks at all, so no name filter applies then.
void FileListBox::setMask(const QString &mask)
{
    m_mask = mask;
    refresh();
}

QStringList FileListBox::fileNames() const
{
    QStringList names;
    names.reserve(count());
    for (int i = 0; i < count(); ++i)
        names.append(item(i)->text());
    return names;
}

QString FileListBox::fileName() const
{
    const QListWidgetItem *current = currentItem();
    // An item can be current without being selected, so both are checked.
    if (!current || !current->isSelected() || m_directory.isEmpty())
        return QString();
    return QDir(m_directory).filePath(current->text());
}

bool FileListBox::selectFile(const QString &name)
{
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text() == name) {
            setCurrentRow(i);
            return true;
        }
    }
    return false;
}

void FileListBox::refresh()
{
    const QListWidgetItem *current = currentItem();
    // The name is copied because clear() deletes the item it comes from.
    const QString selected = current && current->isSelected() ? current->text() : QString();
    clear();
    if (m_directory.isEmpty())
        return;
    // Without QDir::CaseSensitive the name filters ignore case, as the masks do on Windows.
    const QStringList names = QDir(m_directory).entryList(m_mask.split(QLatin1Char(';'), Qt::SkipEmptyParts),
                                                          QDir::Files, QDir::Name | QDir::IgnoreCase);
    addItems(names);
    if (!selected.isEmpty())
        selectFile(selected);
}

} // namespace vc
