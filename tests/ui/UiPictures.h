#pragma once
// Pictures of drawn widgets kept in build/artifacts/ to look at. QUOR_PICTURE_TAG, when set,
// is added to the name, so that pictures of two builds (before and after a change) lie side
// by side.
#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace uipics {

inline void savePictureOf(QWidget &AWidget, const QString &AName)
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString dir = QStringLiteral(QUOR_BINARY_DIR "/artifacts");
    QDir().mkpath(dir);
    const QString tag = qEnvironmentVariable("QUOR_PICTURE_TAG");
    const QString name = tag.isEmpty() ? AName : AName + u'_' + tag;
    EXPECT_TRUE(AWidget.grab().save(dir + u'/' + name + QStringLiteral(".png")));
}

} // namespace uipics
