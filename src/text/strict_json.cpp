#include "text/strict_json.h"

#include <optional>
#include <set>
#include <vector>

namespace halcyra::text {

namespace {

// Follows the nesting and the keys of each object, and notes the first refused repeat.
class RepeatFinder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit RepeatFinder(RepeatRefused refused) : refused_(refused) {}

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }

  bool start_object(std::size_t) override {
    begin_value();
    open_.push_back(Open{false, {}});
    return true;
  }
  bool key(string_t& key) override {
    Open& object = open_.back();
    if (!object.keys.insert(key).second && !repeat_ && refused_(path_, key)) repeat_ = key;
    path_.push_back(JsonStep{key, false});
    return true;
  }
  bool end_object() override {
    open_.pop_back();
    end_value();
    return true;
  }
  bool start_array(std::size_t) override {
    begin_value();
    open_.push_back(Open{true, {}});
    return true;
  }
  bool end_array() override {
    open_.pop_back();
    end_value();
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    error_ = error.what();
    return false;
  }

  const std::optional<std::string>& repeat() const { return repeat_; }
  const std::optional<std::string>& error() const { return error_; }

 private:
  struct Open {
    bool array;
    std::set<std::string> keys;  // an object's keys so far
  };

  // A value inside an array is reached by an element step; one inside an object by the
  // key step that `key` pushed.
  void begin_value() {
    if (!open_.empty() && open_.back().array) path_.push_back(JsonStep{{}, true});
  }
  void end_value() {
    if (!open_.empty()) path_.pop_back();
  }
  bool value() {
    begin_value();
    end_value();
    return true;
  }

  RepeatRefused refused_;
  std::vector<Open> open_;
  std::vector<JsonStep> path_;
  std::optional<std::string> repeat_;
  std::optional<std::string> error_;
};

}  // namespace

std::expected<nlohmann::json, std::string> parse_strict_json(std::string_view text,
                                                             RepeatRefused refused) {
  RepeatFinder finder(refused);
  if (!nlohmann::json::sax_parse(text, &finder)) {
    return std::unexpected(finder.error().value_or("invalid JSON"));
  }
  if (finder.repeat()) return std::unexpected("duplicate key \"" + *finder.repeat() + "\"");
  // Read again into a document; without a callback the reader builds it in linear time.
  return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace halcyra::text
