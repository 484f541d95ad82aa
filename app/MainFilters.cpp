#include "app/Main.h"
#include "app/MenuItems.h"
#include "dialogs/EditFileFilters.h"
#include "engine/ActiveFilter.h"
#include "platform/LastFunctionName.h"

#include <QMenu>
#include <QToolButton>

void TfrmDirweight::RefreshFilterList()
{
    LastFunctionName = "RefreshFilterList";
    clearMenuItems(*pmnuFilters);
    for (std::size_t p = 0; p <= FFilters.size(); ++p) {
        const QString caption = p == 0 ? QStringLiteral("All Files") : filterNameText(FFilters[p - 1]);
        const bool active = static_cast<int>(p) == FActiveFilter;
        if (active)
            tbtnFileFilter->setText(literalCaption(caption));
        addMenuItem(*pmnuFilters, caption, active,
                    [this](int position) { run([this, position] { FilterClick(position); }); });
    }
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
    m_engine.ClearFolderCache();
    // Filters deleted from under the active one leave it pointing nowhere: all files then,
    // in the menu, on the button and in the scans alike.
    if (static_cast<std::size_t>(FActiveFilter) > FFilters.size())
        FActiveFilter = 0;
    RefreshFilterList();
}
