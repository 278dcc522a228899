// gtest main for the tests of the non-visual core: the same isolated HOME/XDG tree as the user
// interface's tests, on a QCoreApplication. These executables link neither QtGui nor QtWidgets,
// so a core class that needs a GUI application fails to build or to run here.
#include "TestEnv.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    const auto root = quortest::isolateTestProcess();
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    quortest::nameTestApplication();
    return RUN_ALL_TESTS();
}
