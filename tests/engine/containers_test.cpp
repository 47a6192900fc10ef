// The engine's containers: the guarantees their callers lean on.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "support/hash_map.h"
#include "support/vec.h"

namespace morvith {
namespace {

// Longer than any small-string buffer, so a dangling reference reads freed memory.
std::string long_text(char c) {
  return std::string(40, c);
}

TEST(Vec, AppendingAnElementOfItselfSurvivesTheGrowth) {
  Vec<std::string> v;
  v.push_back(long_text('a'));
  for (int i = 0; i < 40; ++i) {
    // Every append at full capacity moves the storage the argument lives in.
    if (i % 2 == 0) {
      v.push_back(v[0]);
    } else {
      v.emplace_back(v.back());
    }
  }
  ASSERT_EQ(v.size(), 41u);
  for (const std::string& s : v) EXPECT_EQ(s, long_text('a'));
}

TEST(Vec, InsertAndEraseKeepTheOrder) {
  Vec<std::string> v{"a", "d", "e"};
  const Vec<std::string> middle{"b", "c"};
  std::string* at = v.insert(v.begin() + 1, middle.begin(), middle.end());
  EXPECT_EQ(*at, "b");
  EXPECT_EQ(v, (Vec<std::string>{"a", "b", "c", "d", "e"}));
  v.insert(v.end(), middle.begin(), middle.begin() + 1);
  v.insert(v.begin(), middle.begin() + 1, middle.end());
  EXPECT_EQ(v, (Vec<std::string>{"c", "a", "b", "c", "d", "e", "b"}));
  v.erase(v.begin() + 1, v.begin() + 4);
  EXPECT_EQ(v, (Vec<std::string>{"c", "d", "e", "b"}));
  v.erase(v.begin() + 2, v.begin() + 2);
  EXPECT_EQ(v, (Vec<std::string>{"c", "d", "e", "b"}));
  v.erase(v.begin(), v.end());
  EXPECT_TRUE(v.empty());
}

TEST(Vec, RangeAppendsGrowGeometrically) {
  // Appending a run of short ranges (token runs into an output stream) must not copy the array
  // at every append; the copies are bytewise for plain values and must keep them intact.
  const Vec<unsigned> piece{1, 2, 3};
  Vec<unsigned> all;
  int moves = 0;
  for (int i = 0; i < 1000; ++i) {
    const unsigned* before = all.data();
    all.insert(all.end(), piece.begin(), piece.end());
    moves += all.data() != before;
  }
  EXPECT_LE(moves, 12);
  ASSERT_EQ(all.size(), 3000u);
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], i % 3 + 1) << i;
  // A copy is exact, and the same values.
  Vec<unsigned> copy = all;
  EXPECT_EQ(copy.capacity(), copy.size());
  EXPECT_EQ(copy, all);
}

TEST(Vec, ResizeValueInitialisesReusedStorage) {
  Vec<unsigned> numbers(5, 7u);
  numbers.resize(1);
  numbers.resize(4);
  EXPECT_EQ(numbers, (Vec<unsigned>{7, 0, 0, 0}));
  Vec<std::string> texts(2, "x");
  texts.resize(3);
  EXPECT_EQ(texts, (Vec<std::string>{"x", "x", ""}));
  texts.assign(2, "y");
  EXPECT_EQ(texts, (Vec<std::string>{"y", "y"}));
}

TEST(Vec, CopiesAreIndependentAndMovesEmptyTheSource) {
  Vec<std::string> a{long_text('a'), long_text('b')};
  Vec<std::string> b = a;
  b[0] = "changed";
  EXPECT_EQ(a[0], long_text('a'));
  a = b;
  EXPECT_EQ(a[0], "changed");
  Vec<std::string> c = std::move(a);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(c, b);
  c = std::move(b);
  EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(c.size(), 2u);
}

// Throws on a chosen copy; counts the live values, so a leak or a double destruction shows.
struct Fragile {
  static int live;
  static int copies_left;
  std::string text = long_text('f');
  Fragile() { ++live; }
  Fragile(const Fragile& other) : text(other.text) {
    if (copies_left-- == 0) throw std::runtime_error("copy failed");
    ++live;
  }
  Fragile(Fragile&& other) noexcept : text(std::move(other.text)) { ++live; }
  Fragile& operator=(Fragile&&) noexcept = default;
  ~Fragile() { --live; }
};
int Fragile::live = 0;
int Fragile::copies_left = 0;

TEST(Vec, AFailedCopyLeavesNothingBehind) {
  {
    Vec<Fragile> v(4);
    ASSERT_EQ(Fragile::live, 4);
    // A failing copy of the whole array frees the elements copied before it.
    Fragile::copies_left = 2;
    EXPECT_THROW({ Vec<Fragile> copy(v); }, std::runtime_error);
    EXPECT_EQ(Fragile::live, 4);
    // A failing append at full capacity leaves the array as it was.
    while (v.size() < v.capacity()) v.emplace_back();
    std::size_t size = v.size();
    const Fragile* storage = v.data();
    Fragile::copies_left = 0;
    EXPECT_THROW(v.push_back(v[0]), std::runtime_error);
    EXPECT_EQ(v.size(), size);
    EXPECT_EQ(v.data(), storage);
    EXPECT_EQ(v[0].text, long_text('f'));
    EXPECT_EQ(Fragile::live, static_cast<int>(size));
  }
  EXPECT_EQ(Fragile::live, 0);
}

TEST(HashMap, FindsEveryKeyAcrossGrowth) {
  // Keys whose texts share long prefixes and values that own memory, moved at each growth.
  Vec<std::string> texts;
  for (int i = 0; i < 1000; ++i) texts.push_back("Self::Item" + std::to_string(i));
  HashMap<std::string_view, std::unique_ptr<int>> by_text;
  for (int i = 0; i < 1000; ++i) {
    auto [value, added] = by_text.emplace(texts[i], std::make_unique<int>(i));
    ASSERT_TRUE(added);
    ASSERT_EQ(**value, i);
  }
  EXPECT_EQ(by_text.size(), 1000u);
  for (int i = 0; i < 1000; ++i) {
    std::unique_ptr<int>* found = by_text.find(texts[i]);
    ASSERT_NE(found, nullptr) << texts[i];
    EXPECT_EQ(**found, i);
  }
  EXPECT_EQ(by_text.find("Self::Item1000"), nullptr);
  EXPECT_FALSE(by_text.contains(""));
  // A second emplace keeps the first value.
  auto [kept, added] = by_text.emplace(texts[7], std::make_unique<int>(-1));
  EXPECT_FALSE(added);
  EXPECT_EQ(**kept, 7);
}

TEST(HashMap, NumberAndAddressKeys) {
  HashMap<uint32_t, int> by_id;
  for (uint32_t id = 0; id < 300; ++id) by_id[id * 65536] += static_cast<int>(id);
  by_id[65536] += 10;
  EXPECT_EQ(by_id.size(), 300u);
  EXPECT_EQ(by_id[65536], 11);
  EXPECT_EQ(*by_id.find(299 * 65536), 299);
  EXPECT_EQ(by_id.find(1), nullptr);
  Vec<int> cells(100);
  HashMap<const int*, size_t> by_address;
  for (size_t i = 0; i < cells.size(); ++i) by_address.emplace(&cells[i], i);
  for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(*by_address.find(&cells[i]), i);
  EXPECT_EQ(by_address.find(cells.data() + cells.size()), nullptr);
}

}  // namespace
}  // namespace morvith
