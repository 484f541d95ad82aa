/*
 * Signals mouseReleased only after the base text box has handled the release.
 */
#include "dialogs/TextMemo.h"

void TextMemo::mouseReleaseEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    emit mouseReleased();
}
