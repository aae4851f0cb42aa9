#pragma once
// What start-up installs for every screen, installed again before each test
// of a display test program: the drawing layer's answers to the window
// system and the strings of the program's resources. A test may replace or
// clear either; the next test gets them back.
#include <gtest/gtest.h>

#include "platform/gdi/drawing_host.h"
#include "platform/resources/resource.h"

namespace kestrova::test {

class DisplayHosts : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        ui::SetDrawingHost(&gdi::drawing_host());
        SetStringHost(&resource_string_host());
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        ui::SetDrawingHost(nullptr);
        SetStringHost(nullptr);
    }
};

// One line in one file of each display test program.
inline bool install_display_hosts() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DisplayHosts);
    return true;
}

}  // namespace kestrova::test
