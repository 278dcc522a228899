#pragma once
// Versions packed into 32 bits (major in the low 16 bits, minor in the high 16 bits) and the
// database API version of this build, with the start-up check that the message table in use
// was made for this API version.
#include <QString>
#include <cstdint>

class TQuorVersioning {
public:
    static constexpr std::uint16_t ApiMajor = 20;
    static constexpr std::uint16_t ApiMinor = 2;

    static constexpr std::uint32_t PackVersion(std::uint16_t major, std::uint16_t minor)
    {
        return std::uint32_t(minor) << 16 | major;
    }
    static constexpr std::uint16_t VersionMajor(std::uint32_t v) { return std::uint16_t(v & 0xFFFF); }
    static constexpr std::uint16_t VersionMinor(std::uint32_t v) { return std::uint16_t(v >> 16); }

    // Majors first, then minors, both unsigned: -1 when A is lower, 0 equal, 1 higher.
    static int CompareVersion(std::uint32_t A, std::uint32_t B);
    static bool SameVersion(std::uint32_t A, std::uint32_t B) { return CompareVersion(A, B) == 0; }
    static int CompareVersionParts(std::uint16_t AMajor1, std::uint16_t AMinor1, std::uint16_t AMajor2,
                                   std::uint16_t AMinor2);
    // "major.minor"
    static QString VersionToStr(std::uint32_t A);
    static std::uint32_t GetApiVersion() { return PackVersion(ApiMajor, ApiMinor); }
    static QString GetApiVersionStr() { return VersionToStr(GetApiVersion()); }
};

// The failure message when the marker text (resource 65237) is not this build's, else empty.
// The version after "DBAPI=" must equal this build's exactly: "20.21" is not "20.2".
QString ApiMarkerFailure(const QString &AMarkerText);

// The start-up check on a given marker text: on a mismatch the "Error" box with
// "DBAPI verification failed: " and the reason is shown (without owner) and false returned;
// the caller then ends the process before any window opens.
bool VerifyApiVersion(const QString &AMarkerText);
// The same on the marker the active message table carries itself (a language module that
// lacks one fails).
bool VerifyApiVersion();
// Why a language module (a .qm file) cannot serve this build, as the start-up check would say
// it ("DBAPI verification failed: ..."); empty when its own marker is this build's.
QString LanguageModuleFailure(const QString &AModuleFile);
