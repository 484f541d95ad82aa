#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <string>

// A folder tree made for one test case in a temporary folder. Files are sparse: their size
// costs no disk space, so a 5 GiB file is as cheap as an empty one.
class Tree {
public:
    Tree();
    // Root path as bytes, without a trailing "/".
    std::string root() const;
    std::string path(const QByteArray &relative) const;
    void folder(const QByteArray &relative) const;
    void file(const QByteArray &relative, std::int64_t size) const;
    void symlink(const QByteArray &relative, const QByteArray &target) const;

private:
    QTemporaryDir m_dir;
};
