/*
 * Gives measuringBegins an empty default, so subclasses override only what they need.
 */
#include "engine/measure/ScanProgress.h"

void ScanProgress::measuringBegins(const QString &, std::size_t) {}
