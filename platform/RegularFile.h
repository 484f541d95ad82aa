#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// The whole content of the file at path, or nothing when no file is there. Only a regular file
// (or a link to one) of at most maxSize bytes is read; anything else, like a file that cannot be
// opened or read, throws std::runtime_error "Cannot open file "<path>". <reason>". A FIFO is
// refused before it is opened, so no open ever waits for a writer.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxSize);

} // namespace platform
