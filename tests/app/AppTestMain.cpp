#include "OrvellaApplication.h"

#include <gtest/gtest.h>

// The application's own QApplication, so that the crash hooks around event handlers are tested too.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    orvella::app::OrvellaApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
