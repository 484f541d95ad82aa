/*
 * Builds a one-line description of an OsVersionRecord: for platform ids 1 and 2 the name comes
 * from the Windows tables, otherwise from the record itself, followed by the version numbers and
 * the build. GetOSVersion records its own name and describes the running system.
 */
#include "platform/OsDescription.h"

#include "platform/LastFunctionName.h"

namespace {

constexpr int kWindows95Family = 1;
constexpr int kWindowsNtFamily = 2;

std::string windows95FamilyName(int minor, unsigned build)
{
    switch (minor) {
    case 0:
        return "Windows 95";
    case 10:
        return build < 2183 ? "Windows 98" : "Windows 98 SE";
    case 90:
        return "Windows Millennium Edition";
    default:
        return {};
    }
}

std::string windowsNtFamilyName(int major, int minor)
{
    switch (major) {
    case 3:
        return "Windows NT 3.51";
    case 4:
        return "Windows NT 4.0";
    case 5:
        // Major 5 with any minor other than 0 or 1 is named Windows Server 2003.
        return minor == 0 ? "Windows 2000" : minor == 1 ? "Windows XP" : "Windows Server 2003";
    default:
        return {};
    }
}

} // namespace

std::string describeOsVersion(const platform::OsVersionRecord &record)
{
    // The Windows 95 family repeats the version in the high word of the build number.
    const unsigned build = record.platformId == kWindows95Family ? record.build & 0xFFFFu : record.build;
    std::string name;
    if (record.platformId == kWindows95Family)
        name = windows95FamilyName(record.minor, build);
    else if (record.platformId == kWindowsNtFamily)
        name = windowsNtFamilyName(record.major, record.minor);
    else
        name = record.name.empty() ? "Unknown OS" : record.name;
    // The build prints as a signed number, as "%d" would print it.
    return name + " Version " + std::to_string(record.major) + "." + std::to_string(record.minor)
        + " (Build " + std::to_string(static_cast<int>(build)) + ")";
}

std::string GetOSVersion()
{
    LastFunctionName = "GetOSVersion";
    return describeOsVersion(platform::currentOsVersion());
}
