/*
 * Compares and prints packed version numbers and checks that a resource module carries the API
 * version this program expects. ApiMarkerFailure does the check and returns an empty text for
 * success. VerifyApiVersion shows a failure to the user and returns false, while
 * LanguageModuleFailure hands the text back to its caller.
 */
#include "QuorVersioning.h"

#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

int TQuorVersioning::CompareVersion(std::uint32_t A, std::uint32_t B)
{
    // The minor part counts only when the major parts are equal, and parts compare as numbers:
    // 2.10 is newer than 2.9.
    const auto cmp = [](std::uint16_t a, std::uint16_t b) { return a < b ? -1 : (a > b ? 1 : 0); };
    const int c = cmp(VersionMajor(A), VersionMajor(B));
    return c != 0 ? c : cmp(VersionMinor(A), VersionMinor(B));
}

int TQuorVersioning::CompareVersionParts(std::uint16_t AMajor1, std::uint16_t AMinor1,
                                         std::uint16_t AMajor2, std::uint16_t AMinor2)
{
    return CompareVersion(PackVersion(AMajor1, AMinor1), PackVersion(AMajor2, AMinor2));
}

QString TQuorVersioning::VersionToStr(std::uint32_t A)
{
    return QStringLiteral("%1.%2").arg(VersionMajor(A)).arg(VersionMinor(A));
}

QString ApiMarkerFailure(const QString &AMarkerText)
{
    static const QString tag = QStringLiteral("DBAPI=");
    // Everything after the last tag must equal the version exactly, so trailing text fails, as
    // does an empty marker.
    const qsizetype at = AMarkerText.lastIndexOf(tag);
    if (at < 0 || AMarkerText.mid(at + tag.size()) != TQuorVersioning::GetApiVersionStr())
        return QStringLiteral("DBAPI not synchronized.");
    return {};
}

bool VerifyApiVersion(const QString &AMarkerText)
{
    const QString failure = ApiMarkerFailure(AMarkerText);
    if (failure.isEmpty())
        return true;
    QString caption = rs(rsid::Error);
    // Keeps a title on the message when the resource text is empty.
    if (caption.isEmpty())
        caption = QStringLiteral("Error");
    uiSeam().error(nullptr, caption, QStringLiteral("DBAPI verification failed: ") + failure);
    return false;
}

bool VerifyApiVersion()
{
    // From the module itself: a module without a marker would otherwise be checked with the
    // built-in one and pass, whatever build it was made for.
    return VerifyApiVersion(rsOfActiveModule(rsid::ApiMarker));
}

QString LanguageModuleFailure(const QString &AModuleFile)
{
    const QString failure = ApiMarkerFailure(rsOwnFromModule(AModuleFile, rsid::ApiMarker));
    return failure.isEmpty() ? QString() : QStringLiteral("DBAPI verification failed: ") + failure;
}
