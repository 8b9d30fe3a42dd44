/*
 * Checks that EncodingHelper guesses the character set of buffers, files and streams. All tests
 * use the one shared instance, so they also make sure that one guess leaves nothing behind for the
 * next, whether calls follow each other or run in several threads at once. Empty input and missing
 * files give an empty name.
 */
#include "vossa/helpers/encoding_helper.hpp"

#include <fstream>
#include <thread>

#include <giomm/memoryinputstream.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

namespace encoding_helper_test {
namespace {

using orvandel::vossa::helpers::EncodingHelper;

// Only a view: the string has to outlive it. A temporary passed in lives until the end of the full
// expression, which covers the call it is used in.
std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const std::string kUtf8 = "Grüße aus Köln, naïve café, déjà vu — «ça va» ‚Ärger‘ über Öl.\n";
// The explicit length keeps the zero bytes: two bytes of byte order mark, then two for each
// letter, makes 6.
const std::string kUtf16le("\xFF\xFEh\0i\0", 6);

TEST(EncodingHelperTest, DetectsCharacterSets) {
  auto& helper = EncodingHelper::get_singleton();
  EXPECT_EQ(&helper, &EncodingHelper::get_singleton());
  EXPECT_EQ(helper.detect_buffer(bytes(kUtf8)), "UTF-8");
  EXPECT_EQ(helper.detect_buffer(bytes("plain ascii text")), "ASCII");
  EXPECT_EQ(helper.detect_buffer(bytes(kUtf16le)), "UTF-16");
  EXPECT_EQ(helper.detect_buffer({}), "");
}

TEST(EncodingHelperTest, EarlierInputDoesNotInfluenceALaterGuess) {
  auto& helper = EncodingHelper::get_singleton();
  // The literal is split after some escapes because a hexadecimal escape takes in all hex digits
  // that follow, such as the e after \xDF.
  const std::string latin1 =
      "Gr\xFC\xDF"
      "e aus K\xF6ln, na\xEF"
      "ve caf\xE9, d\xE9j\xE0 vu, \xABlà\xBB \xFC"
      "ber \xD6l.\n";
  const std::string first = helper.detect_buffer(bytes(latin1));
  EXPECT_FALSE(first.empty());
  EXPECT_NE(first, "UTF-8");
  EXPECT_EQ(helper.detect_buffer(bytes(kUtf8)), "UTF-8");
  // The same bytes must give the same name after a UTF-8 guess in between.
  EXPECT_EQ(helper.detect_buffer(bytes(latin1)), first);
}

TEST(EncodingHelperTest, ConcurrentGuessesDoNotMix) {
  auto& helper = EncodingHelper::get_singleton();
  std::vector<std::thread> threads;
  std::atomic<int> wrong = 0;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value, as the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      const std::string& text = t % 2 ? kUtf8 : kUtf16le;
      const char* expected = t % 2 ? "UTF-8" : "UTF-16";
      for (int i = 0; i < 200; ++i) {
        if (helper.detect_buffer(bytes(text)) != expected) ++wrong;
      }
    });
  }
  // The counter and the captured references are used until the threads end, so they are joined
  // before the result is read.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

TEST(EncodingHelperTest, FilesAndStreamsAreSampled) {
  auto& helper = EncodingHelper::get_singleton();
  gchar* made = g_dir_make_tmp("orvandel-encoding-XXXXXX", nullptr);
  ASSERT_NE(made, nullptr);
  const std::string dir = made;
  g_free(made);
  const std::string path = Glib::build_filename(dir, "utf8.txt");
  // The temporary stream closes, and so flushes, at the end of this statement, before the file is
  // sampled.
  std::ofstream(path, std::ios::binary) << kUtf8;
  EXPECT_EQ(helper.detect_file(path), "UTF-8");
  EXPECT_EQ(helper.detect_file(Glib::build_filename(dir, "missing.txt")), "");
  std::remove(path.c_str());
  // Removes only an empty directory, so the file goes first.
  g_rmdir(dir.c_str());

  auto stream = Gio::MemoryInputStream::create();
  // With no destroy function the stream borrows the bytes, which is fine for a constant that
  // outlives it.
  stream->add_data(kUtf16le.data(), static_cast<gssize>(kUtf16le.size()), nullptr);
  EXPECT_EQ(helper.detect_stream(stream), "UTF-16");
}

}  // namespace
}  // namespace encoding_helper_test
