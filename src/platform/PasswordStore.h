#pragma once
// Where the stored database password lives: the desktop's keyring when one answers, otherwise a
// file that only the user may read (mode 0600) in the user's config folder, as ~/.pgpass does.
// The settings file never holds the password itself.
#include <QString>
#include <optional>

class PasswordStore {
public:
    // Tests and machines without a keyring use the file only. The environment variable
    // QUOR_PASSWORD_STORE=file has the same effect.
    static void SetFileOnly(bool fileOnly);
    static bool FileOnly();

    // Stores (replaces) the password kept under key. False with a reason when nothing could
    // keep it.
    static bool Write(const QString &key, const QString &password, QString *error = nullptr);
    // The password kept under key; nullopt when none is kept.
    static std::optional<QString> Read(const QString &key);
    static void Remove(const QString &key);

    // The fallback file.
    static QString FileName();
};
