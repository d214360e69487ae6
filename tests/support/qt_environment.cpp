// A test program that links this runs with one QGuiApplication and the pinned test font.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>

#include "gui/testing/testing.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    halcyra::gui::testing::use_test_fonts();
    static int argc = 1;
    static char name[] = "halcyra-test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QGuiApplication> app_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
