/*
 * Keeps the filter list, the active filter's index and the filter button in step.
 * RefreshFilterList rebuilds the menu model and fits the active filter's caption onto the
 * fixed-width button. FilterClick chooses a filter and measures again. tbtnFileFilterClick edits
 * the list in a dialog, clears the engine's folder cache and resets an index past the list to 0
 * before refreshing.
 */
#include "app/FilterMenuList.h"
#include "app/Main.h"
#include "app/MenuItems.h"
#include "dialogs/EditFileFilters.h"
#include "engine/filters/ActiveFilter.h"
#include "platform/LastFunctionName.h"

#include <QMenu>
#include <QStyle>
#include <QToolButton>

void TfrmDirweight::RefreshFilterList()
{
    LastFunctionName = "RefreshFilterList";
    m_filterItems->rebuild(FFilters, FActiveFilter);
    // An index below 0 or above FFilters.size() leaves the button's text and tooltip as they were.
    if (FActiveFilter < 0 || static_cast<std::size_t>(FActiveFilter) > FFilters.size())
        return;
    const QString caption = m_filterItems->caption(FActiveFilter);
    // Room for text is the button's width less 10 pixels and the menu arrow: on the 84-pixel
    // button with a 14-pixel arrow, 60 pixels.
    const int room = tbtnFileFilter->width() - 10
                     - tbtnFileFilter->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tbtnFileFilter);
    const QString shown = tbtnFileFilter->fontMetrics().elidedText(caption, Qt::ElideRight, room);
    tbtnFileFilter->setText(literalCaption(shown));
    const QString hint = QStringLiteral("Edit the file filters; the arrow chooses one");
    // The full caption goes into the tooltip only when the button shows it shortened.
    tbtnFileFilter->setToolTip(shown == caption ? hint : caption + QLatin1Char('\n') + hint);
}

std::string TfrmDirweight::GetActiveFilterString()
{
    LastFunctionName = "GetActiveFilterString";
    return filterAtPosition(FFilters, FActiveFilter).patterns;
}

QString TfrmDirweight::GetActiveFilterName()
{
    LastFunctionName = "GetActiveFilterName";
    return filterAtPosition(FFilters, FActiveFilter).name;
}

void TfrmDirweight::FilterClick(int position)
{
    LastFunctionName = "FilterClick";
    FActiveFilter = position;
    RefreshFilterList();
    // The folder on show is measured again under the newly chosen filter.
    actFindSizesExecute();
}

void TfrmDirweight::tbtnFileFilterClick()
{
    LastFunctionName = "tbtnFileFilterClick";
    TfrmEditFileFilters editor(this);
    editor.setFilters(FFilters);
    if (editor.exec() != QDialog::Accepted)
        return;
    FFilters = editor.filters();
    // Cached folder sizes were counted under the old filters, so they are dropped.
    m_engine.ClearFolderCache();
    // Filters deleted from under the active one leave it pointing nowhere: all files then,
    // in the menu, on the button and in the scans alike.
    if (static_cast<std::size_t>(FActiveFilter) > FFilters.size())
        FActiveFilter = 0;
    RefreshFilterList();
}
