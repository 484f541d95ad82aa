#pragma once

#include <QByteArrayView>
#include <QString>

// The order in which the window lists names, as the desktop's file managers do: the user's
// collation, letter case not regarded and runs of digits compared as numbers ("2" before "10").
// Names that collate alike follow by letter case, and names that show alike (bytes that are
// not UTF-8 all show as U+FFFD) by their bytes, so the order is the same at every listing.
// Negative when a goes first, 0 only for the same bytes.
int compareNames(const QString &a, QByteArrayView aBytes, const QString &b, QByteArrayView bBytes);
