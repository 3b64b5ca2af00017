// IsnadTreeScreen on the test database: the title and the totals, the linked-hadith rule, the
// no-tree text, and narrator taps that open the narrator page and come back to the same pan
// and zoom.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>

#include <cairomm/surface.h>

#include "isnad_ui_util.h"
#include "test_database.h"
#include "ui/screens/isnad_tree_screen.h"
#include "ui/screens/narrator_detail_screen.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;

namespace {

HadithRecord hadith(NurvelDatabase& db, std::int64_t id) {
  auto r = db.getHadithById(id);
  if (!r) throw std::runtime_error("fixture hadith missing");
  return *r;
}

IsnadTreeScreen& open(uitest::UiTestEnv& env, const HadithRecord& record) {
  env.nav().push(makeIsnadTreeScreen(env.ctx(), record));
  uitest::settle(*env.nav().top());
  auto* page = dynamic_cast<IsnadTreeScreen*>(env.nav().top());
  if (!page) throw std::runtime_error("not a tree page");
  return *page;
}

std::size_t indexOf(const IsnadTree& t, const std::string& id) {
  for (std::size_t i = 0; i < t.nodes.size(); ++i)
    if (t.nodes[i].id == id) return i;
  throw std::runtime_error("no node " + id);
}

}  // namespace

TEST(IsnadTreeScreen, TitleTotalsAndDrawing) {
  uitest::UiTestEnv env;
  auto& page = open(env, hadith(env.db(), fixture::kHadithNiyyat));
  EXPECT_EQ(page.title(), "شجرة السند — صحيح البخاري #1");
  ASSERT_TRUE(page.hasTree());
  EXPECT_EQ(page.infoLabel().get_text(),
            "اضغط على أي راوٍ لعرض ترجمته وأحاديثه • عدد الطرق: 1 • عدد الرواة والعقد: 6");
  EXPECT_TRUE(uitest::isShown(*page.treeView()));
  EXPECT_EQ(page.treeView()->tree()->hadithId, fixture::kHadithNiyyat);
  EXPECT_GT(page.treeView()->canvas().get_allocated_height(), 300);
}

TEST(IsnadTreeScreen, LinkedHadithShowsTheLinkedTreeAndTitle) {
  uitest::UiTestEnv env;
  // Riyad al-Salihin 1 points to Bukhari 1.
  const HadithRecord riyad = hadith(env.db(), 5);
  ASSERT_EQ(riyad.linkedSahihHadithId, std::optional<std::int64_t>(1));
  auto& page = open(env, riyad);
  EXPECT_EQ(page.title(), "شجرة السند — صحيح البخاري #1");
  ASSERT_TRUE(page.hasTree());
  EXPECT_EQ(page.treeView()->tree()->hadithId, 1);
  EXPECT_EQ(page.treeView()->tree()->nodes.size(), 6u);

  // A link to a hadith that is gone: the given hadith names the page, and there is no tree.
  HadithRecord dangling = riyad;
  dangling.linkedSahihHadithId = 987654;
  auto& gone = open(env, dangling);
  EXPECT_EQ(gone.title(), "شجرة السند — رياض الصالحين #1");
  EXPECT_FALSE(gone.hasTree());
}

TEST(IsnadTreeScreen, NoTreeShowsOnlyTheText) {
  uitest::UiTestEnv env;
  auto& page = open(env, hadith(env.db(), fixture::kHadithUnknownCompanion));
  EXPECT_EQ(page.title(), "شجرة السند — صحيح البخاري #8");
  EXPECT_FALSE(page.hasTree());
  EXPECT_EQ(page.noTreeLabel().get_text(), kNoIsnadTreeText);
  EXPECT_TRUE(uitest::isShown(page.noTreeLabel()));
  EXPECT_EQ(uitest::findAll<IsnadTreeView>(page).size(), 0u);
  EXPECT_EQ(page.infoLabel().get_parent(), nullptr) << "no information strip";
}

TEST(IsnadTreeScreen, NodeTapOpensTheNarratorAndBackKeepsPanAndZoom) {
  uitest::UiTestEnv env;
  auto& page = open(env, hadith(env.db(), fixture::kHadithNiyyat));
  IsnadTreeView& view = *page.treeView();
  const IsnadTree& tree = *view.tree();
  uitest::click(view.zoomInButton());
  uitest::click(view.zoomInButton());
  uitest::dragFromTo(view.canvas(), 500, 400, 470, 380);
  uitest::pump();
  const isnad::Viewport before = view.viewport();
  ASSERT_FALSE(before.isIdentity());
  const std::size_t depth = env.nav().depth();

  // Umar ("nid" 1.0) is node "b".
  auto p = view.nodeCenterOnScreen(indexOf(tree, "b"));
  uitest::tapAt(view.canvas(), p.x, p.y);
  ASSERT_EQ(env.nav().depth(), depth + 1);
  auto* narrator = dynamic_cast<NarratorDetailScreen*>(env.nav().top());
  ASSERT_NE(narrator, nullptr);
  EXPECT_EQ(narrator->title(), "عمر بن الخطاب");
  EXPECT_EQ(narrator->model().narrator().id, 1);

  env.nav().pop();
  uitest::pump();
  ASSERT_EQ(env.nav().top(), &page);
  EXPECT_EQ(view.viewport(), before);

  // A node without "nid", and one whose narrator row is missing: nothing opens.
  for (const char* id : {"e", "d"}) {
    auto q = view.nodeCenterOnScreen(indexOf(tree, id));
    uitest::tapAt(view.canvas(), q.x, q.y);
    EXPECT_EQ(env.nav().depth(), depth) << id;
  }
}

TEST(IsnadTreeScreen, SavesTheWholeTreeAsPngSvgAndPdfAndPrintsToAFile) {
  uitest::UiTestEnv env;
  auto& page = open(env, hadith(env.db(), fixture::kHadithNiyyat));
  ASSERT_NE(page.saveButton(), nullptr);
  EXPECT_EQ(page.saveButton()->get_tooltip_text(), "حفظ الشجرة");
  EXPECT_EQ(page.printButton()->get_tooltip_text(), "طباعة الشجرة");
  EXPECT_EQ(page.caption(), "شجرة السند — صحيح البخاري #1\nرواه البخاري في صحيحه، كتاب بدء الوحي، رقم 1، عن عمر بن الخطاب");
  // Zoomed in on screen: the picture is the whole canvas all the same.
  page.treeView()->zoomBy(2.5);
  const auto canvas = page.treeView()->painter().layout();
  const auto dir = env.dir().path();

  auto head = [](const std::filesystem::path& p, std::size_t n) {
    std::ifstream in(p, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), std::streamsize(n));
    return bytes;
  };
  page.saveTo(dir / "tree.png", TreeImageFormat::png);
  auto png = Cairo::ImageSurface::create_from_png((dir / "tree.png").string());
  EXPECT_EQ(png->get_width(), int(std::ceil(canvas.width * kPngPixelsPerUnit)));
  EXPECT_GT(png->get_height(), int(canvas.height * kPngPixelsPerUnit));  // the caption below the tree
  page.saveTo(dir / "tree.svg", TreeImageFormat::svg);
  EXPECT_NE(head(dir / "tree.svg", 200).find("<svg"), std::string::npos);
  page.saveTo(dir / "tree.PDF", TreeImageFormat::pdf);
  EXPECT_EQ(head(dir / "tree.PDF", 5), "%PDF-");
  EXPECT_EQ(treeImageFormatFor("a/b.Svg"), TreeImageFormat::svg);
  EXPECT_FALSE(treeImageFormatFor("tree.jpg"));

  // A place that cannot be written: a readable error, no half file, the old picture kept.
  EXPECT_THROW(page.saveTo(dir / "missing" / "tree.png", TreeImageFormat::png), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  std::filesystem::create_directory(dir / "locked");
  page.saveTo(dir / "locked" / "tree.png", TreeImageFormat::png);
  const auto size = std::filesystem::file_size(dir / "locked" / "tree.png");
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::access((dir / "locked").c_str(), W_OK) != 0) {  // not when the tests run as root
    EXPECT_THROW(page.saveTo(dir / "locked" / "tree.png", TreeImageFormat::png), std::runtime_error);
    EXPECT_EQ(std::filesystem::file_size(dir / "locked" / "tree.png"), size);
  }
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);

  // Printing through GTK's print operation, to a PDF file instead of the dialog.
  EXPECT_TRUE(page.print(dir / "printed.pdf"));
  EXPECT_EQ(head(dir / "printed.pdf", 5), "%PDF-");
}
