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
    // Removes the tree by its bytes: the temporary folder's own removal goes through decoded
    // names and leaves names that are not UTF-8 behind.
    ~Tree();
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;
    // Root path as bytes, without a trailing "/".
    std::string root() const;
    std::string path(const QByteArray &relative) const;
    void folder(const QByteArray &relative) const;
    void file(const QByteArray &relative, std::int64_t size) const;
    void symlink(const QByteArray &relative, const QByteArray &target) const;

private:
    QTemporaryDir m_dir;
};
