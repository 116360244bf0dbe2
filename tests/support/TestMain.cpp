#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests await coroutines through nested event loops, so one application object lives for the run.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
