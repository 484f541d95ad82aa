/*
 * Applies the measure options picked on the button to the button and the engine, then measures
 * again.
 */
#include "app/Main.h"
#include "app/MeasureButton.h"
#include "platform/LastFunctionName.h"

void TfrmDirweight::MeasureOptionClick(const MeasureOptions &options)
{
    LastFunctionName = "MeasureOptionClick";
    tbtnMeasure->apply(options);
    m_engine.setMeasureOptions(options);
    actFindSizesExecute();
}
