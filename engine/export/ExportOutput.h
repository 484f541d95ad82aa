#pragma once

#include "platform/OutputFile.h"

#include <string>
#include <string_view>

// Where the bytes of an export go. write() throws std::runtime_error when they cannot go there.
class ExportOutput {
public:
    virtual ~ExportOutput() = default;
    virtual void write(std::string_view bytes) = 0;
    // Everything has been written; the last failure to write, if any, is heard here.
    virtual void finish() {}
};

class MemoryOutput final : public ExportOutput {
public:
    void write(std::string_view bytes) override { m_bytes.append(bytes); }
    const std::string &bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// A file, or standard output for "-". A file replaces the one at path only once committed, and
// one that never is leaves that as it was.
class FileOutput final : public ExportOutput {
public:
    explicit FileOutput(const std::string &path) : m_file(path) {}
    void write(std::string_view bytes) override { m_file.write(bytes); }
    void finish() override { m_file.close(); }
    void commit() { m_file.commit(); }
    bool replacesAtCommit() const { return m_file.replacesAtCommit(); }

private:
    platform::OutputFile m_file;
};
