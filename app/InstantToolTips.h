#pragma once

#include <QProxyStyle>

// A tooltip shows at once and stays while the mouse rests on its control.
class InstantToolTips : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 0;
        if (hint == SH_ToolTip_FallAsleepDelay)
            return 2147483647;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
