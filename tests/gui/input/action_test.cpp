/*
 * Tests the action registry and action equality with three actions: the unit actions Ping and
 * Pong, and Pick, which carries a string. The registration macros add them to the global registry,
 * and build, find and the exact error texts are checked against it. A local registry checks that a
 * name taken twice is refused.
 */
#include "gui/runtime/action.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halcyra::gui {
namespace {

struct Ping : UnitAction<Ping> {
  static constexpr const char* NAME = "test::Ping";
};
HALCYRA_REGISTER_ACTION(Ping);

struct Pong : UnitAction<Pong> {
  static constexpr const char* NAME = "test::Pong";
};
HALCYRA_REGISTER_ACTION(Pong);

struct Pick : DataAction<Pick, std::string> {
  using DataAction::DataAction;
  static constexpr const char* NAME = "test::Pick";
  static constexpr const char* DOCUMENTATION = "Picks one.";
};
HALCYRA_REGISTER_ACTION(Pick);

// A unit action ignores its JSON value: null, a number and an object all build a Ping equal to
// Ping{}.
TEST(ActionRegistryTest, UnitActionsAreBuiltFromAnyJsonValue) {
  for (const nlohmann::json& value :
       {nlohmann::json(), nlohmann::json(3), nlohmann::json::parse(R"({"x":[1,2]})")}) {
    auto built = ActionRegistry::global().build("test::Ping", value);
    ASSERT_TRUE(built) << built.error().full();
    EXPECT_TRUE((*built)->equals(Ping{}));
    EXPECT_EQ((*built)->name(), "test::Ping");
  }
}

// The error texts are compared word for word, so rewording a registry message breaks these checks.
TEST(ActionRegistryTest, DataActionsRefuseJsonAndUnknownNamesAreRefused) {
  auto pick = ActionRegistry::global().build("test::Pick", "Alpine");
  ASSERT_FALSE(pick);
  EXPECT_EQ(pick.error().full(), "test::Pick cannot be built from JSON");
  auto unknown = ActionRegistry::global().build("test::Nothing", {});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().full(), "no action named \"test::Nothing\"");
}

// The DOCUMENTATION constant becomes the entry's documentation. Ping declares none, so its entry
// holds nullopt.
TEST(ActionRegistryTest, EntriesCarryTypeAndDocumentation) {
  const ActionEntry* pick = ActionRegistry::global().find("test::Pick");
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->type, std::type_index(typeid(Pick)));
  EXPECT_EQ(pick->documentation, "Picks one.");
  EXPECT_EQ(ActionRegistry::global().find("test::Ping")->documentation, std::nullopt);
}

// A fresh local registry is used because the global one already holds Ping from its registration
// macro.
TEST(ActionRegistryTest, ASecondTypeUnderATakenNameIsRefused) {
  ActionRegistry registry;
  ASSERT_TRUE(registry.add(action_entry<Ping>()));
  auto again = registry.add(action_entry<Ping>());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().full(), "action \"test::Ping\" is already registered");
}

// clone returns an ActionBox that keeps the dynamic type Pick and its data.
TEST(ActionTest, EqualityIsByTypeAndData) {
  EXPECT_TRUE(Ping{}.equals(Ping{}));
  EXPECT_FALSE(Ping{}.equals(Pong{}));
  EXPECT_TRUE(Pick("a").equals(Pick("a")));
  EXPECT_FALSE(Pick("a").equals(Pick("b")));
  EXPECT_FALSE(Pick("a").equals(Ping{}));
  ActionBox copy = Pick("Nord").clone();
  EXPECT_TRUE(copy->equals(Pick("Nord")));
  EXPECT_EQ(copy->type(), std::type_index(typeid(Pick)));
}

}  // namespace
}  // namespace halcyra::gui
