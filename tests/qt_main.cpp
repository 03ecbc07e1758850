// GoogleTest main for tests that need a QApplication (widgets, offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);  // sets the C locale from the environment, as the program's does
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // A run meant to prove that numbers ignore a decimal-comma desktop must really have one.
    if (std::getenv("QV_REQUIRE_DECIMAL_COMMA") && std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
        std::fprintf(stderr, "The process locale has no decimal comma (is de_DE.UTF-8 installed?)\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
