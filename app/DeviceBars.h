#pragma once

#include "engine/results/DeviceOverview.h"
#include "engine/results/Scan.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

// The devices view as a place in the working path and the history. Every folder's path begins
// with "/", so it can be taken for none.
inline const std::string DevicesPlace = "devices:";

// What the history list shows for a place: the folder's path, or "Devices".
QString placeCaption(const std::string &place);

// The title over the device bars.
QStringList devicesTitle();

// A file system as a bar: how much of it is used, its mount point as the data a click measures.
struct DeviceBar {
    QString sizeColumn; // "42.00 Gb of 100.00 Gb" and the separator, or why the space is not known
    QString label;      // the size column, the mount point, what is free, the type and device
    QString hint;
    double value = 0;   // the used share, from 0 to 1
    QByteArray data;    // the mount point
};
DeviceBar deviceBar(const DeviceRow &row);

// The status line for a folder on show on the file system of row.
QString diskSpaceLine(const DeviceRow &row);

// A line for a subfolder's hint when it lies on another file system than the folder on show;
// empty otherwise.
QString otherFileSystemNote(const ScanBar &bar);
