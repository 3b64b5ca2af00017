// What a screen reader gets: the real program (the bundle's nurvel_runner) is started on a
// private session bus with the accessibility bus, and this test reads its accessible tree over
// AT-SPI as an assistive tool does, then operates it through the accessible actions alone.
#include <gtest/gtest.h>

#include <atspi/atspi.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string str(gchar* s) {
  std::string out = s ? s : "";
  g_free(s);
  return out;
}

std::string nameOf(AtspiAccessible* a) { return str(atspi_accessible_get_name(a, nullptr)); }
AtspiRole roleOf(AtspiAccessible* a) { return atspi_accessible_get_role(a, nullptr); }

bool hasState(AtspiAccessible* a, AtspiStateType state) {
  AtspiStateSet* set = atspi_accessible_get_state_set(a);
  const bool has = set && atspi_state_set_contains(set, state);
  if (set) g_object_unref(set);
  return has;
}

std::string textOf(AtspiAccessible* a) {
  AtspiText* text = atspi_accessible_get_text_iface(a);
  if (!text) return {};
  std::string s = str(atspi_text_get_text(text, 0, -1, nullptr));
  g_object_unref(text);
  return s;
}

// Every showing descendant of `root` (depth first, in child order) for which `visit` is called;
// `visit` returns false to stop.
void walk(AtspiAccessible* root, const std::function<bool(AtspiAccessible*)>& visit, bool& stop, int depth = 0) {
  if (stop || depth > 60) return;
  const int n = atspi_accessible_get_child_count(root, nullptr);
  for (int i = 0; i < n && !stop; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(root, i, nullptr);
    if (!child) continue;
    if (hasState(child, ATSPI_STATE_SHOWING)) {
      if (!visit(child)) stop = true;
      walk(child, visit, stop, depth + 1);
    }
    g_object_unref(child);
  }
}

std::vector<AtspiAccessible*> findAll(AtspiAccessible* root, const std::function<bool(AtspiAccessible*)>& match) {
  std::vector<AtspiAccessible*> out;
  bool stop = false;
  walk(root, [&](AtspiAccessible* a) {
    if (match(a)) out.push_back(static_cast<AtspiAccessible*>(g_object_ref(a)));
    return true;
  }, stop);
  return out;
}

AtspiAccessible* findFirst(AtspiAccessible* root, const std::function<bool(AtspiAccessible*)>& match) {
  AtspiAccessible* found = nullptr;
  bool stop = false;
  walk(root, [&](AtspiAccessible* a) {
    if (!match(a)) return true;
    found = static_cast<AtspiAccessible*>(g_object_ref(a));
    return false;
  }, stop);
  return found;
}

// The showing tree as role and name, one line each, for a failure to say what was there.
std::string dump(AtspiAccessible* root) {
  std::string out;
  bool stop = false;
  walk(root, [&](AtspiAccessible* a) {
    out += str(atspi_accessible_get_role_name(a, nullptr)) + " '" + nameOf(a) + "'\n";
    return true;
  }, stop);
  return out;
}

void release(std::vector<AtspiAccessible*>& v) {
  for (auto* a : v) g_object_unref(a);
  v.clear();
}

bool doAction(AtspiAccessible* a) {
  AtspiAction* action = atspi_accessible_get_action_iface(a);
  if (!action) return false;
  const bool ok = atspi_action_do_action(action, 0, nullptr);
  g_object_unref(action);
  return ok;
}

// Polls `found` (which returns a new reference or null) for up to `limit`.
AtspiAccessible* waitFor(const std::function<AtspiAccessible*()>& found, std::chrono::seconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (AtspiAccessible* a = found()) return a;
    std::this_thread::sleep_for(100ms);
  }
  return nullptr;
}

bool isButton(AtspiAccessible* a) {
  const AtspiRole r = roleOf(a);
  return r == ATSPI_ROLE_PUSH_BUTTON || r == ATSPI_ROLE_TOGGLE_BUTTON;
}

class ProgramOverAtSpi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(g_getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_EQ(atspi_init(), 0);
    home_ = fs::temp_directory_path() / ("nurvel-atspi-" + std::to_string(::getpid()));
    fs::create_directories(home_);
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "HOME", home_.c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_DATA_HOME", (home_ / "data").c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_CONFIG_HOME", (home_ / "config").c_str(), TRUE);
    env = g_environ_unsetenv(env, "NO_AT_BRIDGE");
    const std::string runner = std::string(NURVEL_BUNDLE_DIR) + "/nurvel_runner";
    gchar* argv[] = {const_cast<gchar*>(runner.c_str()), nullptr};
    GError* error = nullptr;
    const bool started = g_spawn_async(NURVEL_BUNDLE_DIR, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                       &pid_, &error);
    g_strfreev(env);
    ASSERT_TRUE(started) << (error ? error->message : "");
    // The shell is there once the theme button has its name.
    app_ = waitFor([] {
      AtspiAccessible* desktop = atspi_get_desktop(0);
      AtspiAccessible* found = nullptr;
      const int n = atspi_accessible_get_child_count(desktop, nullptr);
      for (int i = 0; i < n && !found; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) continue;
        if (atspi_accessible_get_process_id(app, nullptr) == static_cast<guint>(pid_)) {
          if (AtspiAccessible* theme = findFirst(app, [](AtspiAccessible* a) {
                return isButton(a) && nameOf(a).rfind("المظهر: ", 0) == 0;
              })) {
            g_object_unref(theme);
            found = static_cast<AtspiAccessible*>(g_object_ref(app));
          }
        }
        g_object_unref(app);
      }
      g_object_unref(desktop);
      return found;
    }, 90s);
    ASSERT_NE(app_, nullptr) << "the program's shell never appeared on the accessibility bus";
  }

  static void TearDownTestSuite() {
    if (app_) g_object_unref(app_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    fs::remove_all(home_, ec);
  }

  static AtspiAccessible* button(const std::string& name) {
    return waitFor([&] { return findFirst(app_, [&](AtspiAccessible* a) { return isButton(a) && nameOf(a) == name; }); },
                   20s);
  }

  static inline GPid pid_ = 0;
  static inline AtspiAccessible* app_ = nullptr;
  static inline fs::path home_;
};

TEST_F(ProgramOverAtSpi, EveryControlOfTheShellHasAName) {
  std::vector<AtspiAccessible*> controls = findAll(app_, [](AtspiAccessible* a) {
    const AtspiRole r = roleOf(a);
    return r == ATSPI_ROLE_PUSH_BUTTON || r == ATSPI_ROLE_TOGGLE_BUTTON || r == ATSPI_ROLE_ENTRY ||
           r == ATSPI_ROLE_MENU_ITEM || r == ATSPI_ROLE_TEXT;
  });
  ASSERT_GT(controls.size(), 15u);
  std::vector<std::string> names;
  for (auto* c : controls) {
    const std::string name = nameOf(c);
    names.push_back(name);
    // Read-only text is its own content; a field to type in needs a name.
    const bool readOnlyText = roleOf(c) == ATSPI_ROLE_TEXT && !hasState(c, ATSPI_STATE_EDITABLE);
    EXPECT_FALSE(name.empty() && !readOnlyText)
        << "a " << str(atspi_accessible_get_role_name(c, nullptr)) << " without a name";
  }
  // Icon buttons say what their tooltip says; the bookmarks button is not its badge's count.
  for (const char* expected : {"المظهر: ورقي", "المحفوظات (0)", "القائمة", "تصغير الخط", "تكبير الخط", "البحث",
                               "الكتب", "السند", "المعجم", "الدليل"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
  release(controls);
}

TEST_F(ProgramOverAtSpi, ChipsReportWhetherTheyAreChecked) {
  AtspiAccessible* all = button("الكل");
  AtspiAccessible* bukhari = button("صحيح البخاري");
  ASSERT_NE(all, nullptr) << dump(app_);
  ASSERT_NE(bukhari, nullptr);
  EXPECT_EQ(roleOf(all), ATSPI_ROLE_TOGGLE_BUTTON);
  EXPECT_TRUE(hasState(all, ATSPI_STATE_CHECKED));
  EXPECT_TRUE(hasState(bukhari, ATSPI_STATE_CHECKABLE));
  EXPECT_FALSE(hasState(bukhari, ATSPI_STATE_CHECKED));
  g_object_unref(all);
  g_object_unref(bukhari);
}

TEST_F(ProgramOverAtSpi, CardsAreNamedButtonsThatOpenTheirHadithWithReadableText) {
  // An example query, by its chip's action.
  AtspiAccessible* example = button("إنما الأعمال بالنيات");
  ASSERT_NE(example, nullptr) << dump(app_);
  ASSERT_TRUE(doAction(example));
  g_object_unref(example);
  AtspiAccessible* card = waitFor([] {
    return findFirst(app_, [](AtspiAccessible* a) {
      return roleOf(a) == ATSPI_ROLE_PUSH_BUTTON && nameOf(a).rfind("صحيح البخاري 1: ", 0) == 0;
    });
  });
  ASSERT_NE(card, nullptr) << "no card named \"صحيح البخاري 1: …\" in\n" << dump(app_);
  // The card's own controls are its children.
  std::vector<AtspiAccessible*> inner = findAll(card, isButton);
  std::vector<std::string> innerNames;
  for (auto* b : inner) innerNames.push_back(nameOf(b));
  release(inner);
  EXPECT_EQ(innerNames, (std::vector<std::string>{"شجرة السند", "نسخ الحديث مع التخريج", "حفظ"}));
  // Its first words, as the name says them, are on the page it opens.
  const std::string name = nameOf(card);
  const std::string firstWord = name.substr(name.find(": ") + 2, name.find(' ', name.find(": ") + 2) - name.find(": ") - 2);
  ASSERT_TRUE(doAction(card));
  g_object_unref(card);
  AtspiAccessible* back = button("رجوع");
  ASSERT_NE(back, nullptr) << "the hadith page did not open";
  AtspiAccessible* matn = findFirst(app_, [&](AtspiAccessible* a) {
    return roleOf(a) != ATSPI_ROLE_PUSH_BUTTON && textOf(a).find(firstWord) != std::string::npos;
  });
  EXPECT_NE(matn, nullptr) << "the hadith's text is not readable over AT-SPI";
  if (matn) g_object_unref(matn);

  // The isnad tree: its chain as a list of narrators.
  AtspiAccessible* treeButton = button("عرض شجرة السند");
  ASSERT_NE(treeButton, nullptr);
  ASSERT_TRUE(doAction(treeButton));
  g_object_unref(treeButton);
  AtspiAccessible* toggle = button("سلسلة الرواة");
  ASSERT_NE(toggle, nullptr) << "no chain of narrators beside the drawing";
  ASSERT_TRUE(doAction(toggle));
  g_object_unref(toggle);
  // Opened, the list reads each narrator with his grade, the Companion among them.
  AtspiAccessible* companion = waitFor([] {
    return findFirst(app_, [](AtspiAccessible* a) {
      return roleOf(a) == ATSPI_ROLE_LIST_ITEM && nameOf(a).rfind("عمر بن الخطاب — ", 0) == 0;
    });
  });
  ASSERT_NE(companion, nullptr) << dump(app_);
  g_object_unref(companion);
  g_object_unref(back);
}

}  // namespace
