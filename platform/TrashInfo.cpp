/*
 * Builds the text of a trash record: trashInfoText writes the deletion time in local time and adds
 * the path, which percentEncoded turns into ASCII one byte at a time.
 */
#include "platform/TrashInfo.h"

namespace platform {

std::string percentEncoded(std::string_view path)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        // Going through unsigned char keeps bytes from 0x80 up from giving a negative index into
        // Hex.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                           || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            // High four bits first, so byte 0xFF gives "%FF" and a space (0x20) gives "%20".
            encoded += Hex[byte >> 4];
            encoded += Hex[byte & 0xF];
        }
    }
    return encoded;
}

std::string trashInfoText(std::string_view path, std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char date[32];
    // Seconds and no time zone, 19 characters, so 32 leaves room for the terminating null.
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + percentEncoded(path) + "\nDeletionDate=" + date + "\n";
}

} // namespace platform
