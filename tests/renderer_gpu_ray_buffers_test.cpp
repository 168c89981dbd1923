/*
 * Checks the shared ray_buffers record that alloc_ray_buffers fills. A repeat call with the same
 * pixel count must keep the same storage and its contents. Another count must give storage
 * writable over the whole new extent. The fixture resets the buffers before and after each test,
 * so each test starts from pixel_count -1 and nothing carries into the next. The last test pins
 * where hit_record fields sit when read as 32-bit words.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "renderer/ray_buffers.h"

namespace {

struct ray_buffers_test : ::testing::Test {
  void SetUp() override { reset_ray_buffers(); }
  void TearDown() override { reset_ray_buffers(); }
};

TEST_F(ray_buffers_test, first_call_allocates_all_three_and_same_size_reuses_them) {
  EXPECT_EQ(ray_buffers.pixel_count, -1);
  alloc_ray_buffers(12);
  ASSERT_NE(ray_buffers.directions, nullptr);
  ASSERT_NE(ray_buffers.origins, nullptr);
  ASSERT_NE(ray_buffers.hits, nullptr);
  EXPECT_EQ(ray_buffers.pixel_count, 12);
  // Written before the second call so the last check shows that the contents survive, not just the
  // pointers.
  ray_buffers.hits[11].state = ray_hit;
  const void* d = ray_buffers.directions;
  const void* o = ray_buffers.origins;
  const void* h = ray_buffers.hits;
  alloc_ray_buffers(12);
  EXPECT_EQ(ray_buffers.directions, d);
  EXPECT_EQ(ray_buffers.origins, o);
  EXPECT_EQ(ray_buffers.hits, h);
  EXPECT_EQ(ray_buffers.hits[11].state, ray_hit);
}

TEST_F(ray_buffers_test, another_size_makes_buffers_of_the_new_size) {
  alloc_ray_buffers(4);
  alloc_ray_buffers(100000);
  EXPECT_EQ(ray_buffers.pixel_count, 100000);
  // The whole new extent must be writable (a kept small buffer would overflow).
  std::memset(ray_buffers.hits, 0, 100000 * sizeof(hit_record));
  std::memset(ray_buffers.directions, 0, 100000 * sizeof(ray_vector));
  std::memset(ray_buffers.origins, 0, 100000 * sizeof(ray_vector));
  // Directions must also start on a 64-byte boundary.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ray_buffers.directions) % 64, 0u);
}

TEST(hit_record_layout, words_sit_where_the_kernels_expect_them) {
  hit_record h{};
  h.state = 1;
  h.distance = 999.0f;
  h.reflection = 0.5f;
  h.color[2] = 0.25f;
  std::uint32_t words[12];
  // Read as twelve words, state is word 0, distance word 1, color[2] word 10 and reflection word
  // 11.
  std::memcpy(words, &h, 48);
  float f;
  EXPECT_EQ(words[0], 1u);
  std::memcpy(&f, &words[1], 4);
  EXPECT_EQ(f, 999.0f);
  std::memcpy(&f, &words[10], 4);
  EXPECT_EQ(f, 0.25f);
  std::memcpy(&f, &words[11], 4);
  EXPECT_EQ(f, 0.5f);
}

}  // namespace
