#include "engine/export/ScanExport.h"

#include "engine/export/JsonText.h"

#include <charconv>

namespace {

// How much goes out in one write, and how much of a folder's items waits for its info object:
// past that its info goes out without a listing error that may come later, so a folder of
// millions of files costs no more memory than a small one.
constexpr std::size_t WriteSize = 64 * 1024;
constexpr std::size_t ListingHeld = 1024 * 1024;

void appendNumber(std::string &out, const char *key, std::uint64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(",\"").append(key).append("\":").append(digits, end);
}

void appendSizes(std::string &out, const platform::FileStat &status)
{
    if (status.size > 0)
        appendNumber(out, "asize", static_cast<std::uint64_t>(status.size));
    if (status.blocks > 0)
        appendNumber(out, "dsize", static_cast<std::uint64_t>(status.blocks) * 512);
}

void appendName(std::string &out, std::string_view name)
{
    out.append("{\"name\":");
    appendJsonString(out, name);
}

} // namespace

ScanExport::ScanExport(ExportOutput &output, std::string root, const ExportHeader &header)
    : m_output(output), m_root(std::move(root))
{
    m_text.append("[1,2,{\"progname\":");
    appendJsonString(m_text, header.program);
    m_text.append(",\"progver\":");
    appendJsonString(m_text, header.version);
    appendNumber(m_text, "timestamp", static_cast<std::uint64_t>(std::max<std::int64_t>(header.timestamp, 0)));
    m_text.append("},\n");
}

ScanExport::ScanExport(ExportOutput &output, std::mutex &lock, dev_t parent)
    : m_output(output), m_open(true), m_devices{parent}, m_started(true), m_lock(&lock)
{
}

void ScanExport::listing(std::string_view name, const platform::DirReader &dir)
{
    if (m_stopped)
        return;
    const bool root = m_devices.empty();
    // A part's first folder is a top of the walk, which the walk names by its path.
    if (m_lock && m_devices.size() == 1)
        name.remove_prefix(name.rfind('/') + 1);
    const platform::FileStat &status = dir.status();
    m_info.assign(root ? "[" : ",\n[");
    appendName(m_info, root ? std::string_view(m_root) : name);
    appendSizes(m_info, status);
    if (root || status.id.device != m_devices.back())
        appendNumber(m_info, "dev", status.id.device);
    m_devices.push_back(status.id.device);
    m_started = true;
    m_open = false;
    m_listing.clear();
}

void ScanExport::file(const char *name, const platform::FileStat &status, int error)
{
    if (m_stopped)
        return;
    std::string &out = m_open ? m_text : m_listing;
    out.append(",\n");
    appendName(out, name);
    appendSizes(out, status);
    if (!error && status.id.device != m_devices.back())
        appendNumber(out, "dev", status.id.device);
    if (status.links > 1) {
        appendNumber(out, "ino", status.id.inode);
        out.append(",\"hlnkc\":true");
        appendNumber(out, "nlink", status.links);
    }
    if (!error && !status.regular)
        out.append(",\"notreg\":true");
    if (error)
        out.append(",\"read_error\":true");
    out.push_back('}');
    if (m_open)
        writeOut(false);
    else if (m_listing.size() > ListingHeld)
        openListed();
}

void ScanExport::leftOut(const char *name, const char *why, dev_t device)
{
    if (m_stopped)
        return;
    std::string &out = m_open ? m_text : m_listing;
    out.append(",\n[");
    appendName(out, name);
    if (device != 0)
        appendNumber(out, "dev", device);
    out.append(",\"excluded\":").append(why == std::string_view("skipped") ? "\"pattern\"" : "\"otherfs\"").append("}]");
    if (m_open)
        writeOut(false);
}

void ScanExport::listed(const platform::DirReader &dir)
{
    if (m_stopped)
        return;
    if (!m_open && dir.error())
        m_info.append(",\"read_error\":true");
    if (!m_open)
        openListed();
}

// The folder's info object goes out, with the items met so far; those that come later follow it.
void ScanExport::openListed()
{
    m_text.append(m_info).push_back('}');
    m_text.append(m_listing);
    m_listing.clear();
    m_open = true;
    writeOut(false);
}

void ScanExport::notEntered(const char *name, const platform::DirReader &dir)
{
    if (m_stopped)
        return;
    m_text.append(",\n[");
    appendName(m_text, name);
    if (dir.onPseudoFileSystem())
        m_text.append(",\"excluded\":\"kernfs\"");
    else if (dir.error())
        m_text.append(",\"read_error\":true");
    m_text.append("}]");
    writeOut(false);
}

void ScanExport::folderDone(bool whole)
{
    if (m_stopped)
        return;
    if (!whole) {
        m_stopped = true;
        return m_lock ? void() : writeOut(true);
    }
    m_text.push_back(']');
    m_devices.pop_back();
    m_open = true; // the folder above has been listed: its items go straight out
    writeOut(false);
}

void ScanExport::finish(bool rootUnreadable)
{
    if (!m_stopped) {
        if (!m_started) {
            m_text.append("[");
            appendName(m_text, m_root);
            m_text.append(rootUnreadable ? ",\"read_error\":true}]" : ",\"excluded\":\"kernfs\"}]");
        }
        m_text.append("]\n");
    }
    writeOut(true);
    m_output.finish();
}

void ScanExport::writeOut(bool always)
{
    // A part back at its parent's level has written an item whole.
    if (m_lock && m_devices.size() == 1) {
        const std::lock_guard lock(*m_lock);
        m_spill.drain([this](std::string_view piece) { m_output.write(piece); });
        m_output.write(m_text);
        m_text.clear();
        return;
    }
    if (m_text.size() < WriteSize && !always)
        return;
    if (m_lock)
        m_spill.write(m_text);
    else
        m_output.write(m_text);
    m_text.clear();
}
