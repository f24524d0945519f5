#include "engine/data_file.h"

#include <set>
#include <vector>

#ifdef TZ_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include "engine/bounded_file.h"

namespace tz {

int jsonTooDeepAt(std::string_view t, int maxDepth) {
  int depth = 0, line = 1;
  bool inString = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '\n') ++line;
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return line;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return 0;
}

namespace {

using nlohmann::json;

// The way from the top of a document to a value: a key in an object, an index in an array.
struct PathStep {
  std::string key;
  long index = -1;  // -1: in an object, at `key`
};

// A merge once left a key twice in one object, and a JSON reader keeps the last silently.
[[noreturn]] void keyTwice(const std::string& label, std::string_view key, const std::vector<PathStep>& at) {
  std::string where;
  for (const PathStep& s : at) {
    if (s.index >= 0) {
      where += "[" + std::to_string(s.index) + "]";
    } else {
      if (!where.empty()) where += '.';
      where += s.key;
    }
  }
  throw SceneError(label + ": " + (where.empty() ? "" : where + ": ") + "key \"" + std::string(key) +
                   "\" given twice in one object");
}

// nlohmann's own tree builder behind a check of each object's keys; its errors are the
// parser's usual ones.
class CheckedSax {
 public:
  CheckedSax(json& root, const std::string& label) : dom_(root, true), label_(label) {}
  bool null() { return value(), dom_.null(); }
  bool boolean(bool v) { return value(), dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return value(), dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return value(), dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) {
    return value(), dom_.number_float(v, s);
  }
  bool string(json::string_t& v) { return value(), dom_.string(v); }
  bool binary(json::binary_t& v) { return value(), dom_.binary(v); }
  bool start_object(std::size_t n) {
    value();
    frames_.push_back({{}, {}, -1});
    return dom_.start_object(n);
  }
  bool key(json::string_t& k) {
    Frame& f = frames_.back();
    if (!f.keys.insert(k).second) {
      std::vector<PathStep> at;
      for (size_t i = 0; i + 1 < frames_.size(); ++i) at.push_back({frames_[i].key, frames_[i].index});
      keyTwice(label_, k, at);
    }
    f.key = k;
    return dom_.key(k);
  }
  bool end_object() {
    frames_.pop_back();
    return dom_.end_object();
  }
  bool start_array(std::size_t n) {
    value();
    frames_.push_back({{}, {}, -1});
    frames_.back().inArray = true;
    return dom_.start_array(n);
  }
  bool end_array() {
    frames_.pop_back();
    return dom_.end_array();
  }
  bool parse_error(std::size_t pos, const std::string& token, const nlohmann::detail::exception& e) {
    return dom_.parse_error(pos, token, e);
  }

 private:
  struct Frame {
    std::string key;
    std::set<std::string> keys;
    long index;
    bool inArray = false;
  };
  void value() {
    if (!frames_.empty() && frames_.back().inArray) ++frames_.back().index;
  }
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  const std::string& label_;
  std::vector<Frame> frames_;
};

json parseChecked(std::string_view text, const std::string& label) {
  json root;
  CheckedSax sax(root, label);
  try {
    json::sax_parse(text.begin(), text.end(), &sax);
  } catch (const SceneError&) {
    throw;
  } catch (const std::exception& e) {
    throw SceneError(label + ": malformed JSON: " + e.what());
  }
  return root;
}

#ifdef TZ_HAVE_SIMDJSON
// simdjson's parse turned into the same tree: numbers by the same rules (a non-negative
// integer unsigned, as nlohmann makes it), objects in key order. Whatever it refuses
// (malformed text, an integer past 64 bits) goes to parseChecked, which reads such
// integers as nlohmann does and words its errors as before.
// The element's type is looked at first, so the read cannot fail.
template <class T>
T valueOf(simdjson::dom::element e) {
  T v{};
  [[maybe_unused]] const simdjson::error_code err = e.get(v);
  return v;
}

class FastTree {
 public:
  explicit FastTree(const std::string& label) : label_(label) {}
  json convert(simdjson::dom::element e) {
    using T = simdjson::dom::element_type;
    switch (e.type()) {
      case T::ARRAY: {
        json a = json::array();
        auto& v = a.get_ref<json::array_t&>();
        const auto arr = valueOf<simdjson::dom::array>(e);
        v.reserve(arr.size());
        path_.push_back({{}, -1});
        for (simdjson::dom::element x : arr) {
          ++path_.back().index;
          v.push_back(convert(x));
        }
        path_.pop_back();
        return a;
      }
      case T::OBJECT: {
        json o = json::object();
        auto& m = o.get_ref<json::object_t&>();
        const auto obj = valueOf<simdjson::dom::object>(e);
        path_.push_back({{}, -1});
        for (simdjson::dom::key_value_pair kv : obj) {
          const size_t before = m.size();
          // Most files list keys in order: the hint then makes each insert constant time.
          auto it = m.emplace_hint(m.end(), std::string(kv.key), nullptr);
          if (m.size() == before) {
            path_.pop_back();
            keyTwice(label_, kv.key, path_);
          }
          path_.back().key.assign(kv.key);
          it->second = convert(kv.value);
        }
        path_.pop_back();
        return o;
      }
      case T::INT64: {
        const auto v = valueOf<int64_t>(e);
        return v >= 0 ? json(json::number_unsigned_t(v)) : json(json::number_integer_t(v));
      }
      case T::UINT64:
        return json(json::number_unsigned_t(valueOf<uint64_t>(e)));
      case T::DOUBLE:
        return json(valueOf<double>(e));
      case T::STRING:
        return json(std::string(valueOf<std::string_view>(e)));
      case T::BOOL:
        return json(valueOf<bool>(e));
      case T::NULL_VALUE:
        return json(nullptr);
    }
    return json();
  }

 private:
  const std::string& label_;
  std::vector<PathStep> path_;
};
#endif

}  // namespace

nlohmann::json parseDataText(std::string_view text, const std::string& label) {
  if (text.size() > kMaxDataFileBytes)
    throw SceneError(label + ": larger than " + std::to_string(kMaxDataFileBytes) + " bytes");
#ifdef TZ_HAVE_SIMDJSON
  // One parser a thread, its buffers kept (scenes are checked on two threads at start-up). It
  // refuses a file nested deeper than the limit itself, so the bracket scan below, a tenth
  // of a scene's read, runs only for a file it refuses.
  thread_local simdjson::dom::parser parser;
  thread_local bool limited = parser.allocate(64 << 10, kMaxJsonDepth) == simdjson::SUCCESS;
  simdjson::dom::element root;
  if (limited && parser.parse(text.data(), text.size()).get(root) == simdjson::SUCCESS)
    return FastTree(label).convert(root);
#endif
  if (int line = jsonTooDeepAt(text, kMaxJsonDepth))
    throw SceneError(label + ":" + std::to_string(line) + ": nests deeper than " +
                     std::to_string(kMaxJsonDepth) + " levels");
  return parseChecked(text, label);
}

nlohmann::json readDataFile(const std::filesystem::path& file) {
  std::string text, error;
  if (!readBoundedFile(file.string(), kMaxDataFileBytes, text, error)) throw SceneError(error);
  return parseDataText(text, file.string());
}

std::string dataPlace(std::string_view object, std::string_view component, std::string_view field) {
  std::string out;
  auto part = [&](const char* kind, std::string_view v, const char* sep) {
    if (v.empty()) return;
    if (!out.empty()) out += sep;
    out += kind;
    out += " \"";
    out += v;
    out += '"';
  };
  part("object", object, "");
  part("component", component, ": ");
  part("field", field, ", ");
  return out;
}

}  // namespace tz
