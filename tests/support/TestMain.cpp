// gtest main for the tests of the user interface: an isolated HOME/XDG tree per process and an
// offscreen QApplication, so that tests never touch the user's settings or need a screen.
#include "TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    const auto root = quortest::isolateTestProcess();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    quortest::nameTestApplication();
    return RUN_ALL_TESTS();
}
