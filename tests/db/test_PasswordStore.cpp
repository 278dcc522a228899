// The stored database password: kept outside the settings file, in an owner-only file when no
// keyring is used.
#include "platform/PasswordStore.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(PasswordStore, FileFallbackKeepsPasswordsOwnerOnly)
{
    PasswordStore::SetFileOnly(true);
    EXPECT_FALSE(PasswordStore::Read("Quor\\Password").has_value());
    ASSERT_TRUE(PasswordStore::Write("Quor\\Password", "p a;ss=\"w\"\u00e9"));
    ASSERT_TRUE(PasswordStore::Write("Other", ""));
    EXPECT_EQ(PasswordStore::Read("Quor\\Password").value_or("?"), "p a;ss=\"w\"\u00e9");
    EXPECT_EQ(PasswordStore::Read("Other").value_or("?"), ""); // an empty password is still kept
    const QFile::Permissions p = QFile::permissions(PasswordStore::FileName());
    EXPECT_TRUE(p & QFileDevice::ReadOwner);
    EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    QFile f(PasswordStore::FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("ss=")); // not in clear
    PasswordStore::Remove("Quor\\Password");
    EXPECT_FALSE(PasswordStore::Read("Quor\\Password").has_value());
    EXPECT_TRUE(PasswordStore::Read("Other").has_value());
}
