#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Replaces the file at path with content, or throws std::runtime_error "Cannot create file
// "<path>". <reason>" and leaves the old file whole: the content goes to a temporary file in the
// same folder, reaches the disk, and only then takes the file's place. A failure at any step,
// a full disk included, leaves no temporary file behind.
void writeFileAtomically(const QString &path, const QByteArray &content);

// Creates the file at path with content, on the disk when this returns, or throws
// std::runtime_error "Cannot create file "<path>". <reason>" and leaves nothing at path. Never
// replaces what is there already, whatever it is.
void writeNewFile(const QString &path, const QByteArray &content);

} // namespace platform
