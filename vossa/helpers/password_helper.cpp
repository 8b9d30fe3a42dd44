/*
 * Encrypts and decrypts the secrets inside server and network settings in place, and makes random
 * passwords. Each secret is wrapped as a Field, a getter and a setter, so the same two passes
 * serve whole settings, parts of a longer text and plain strings. A pass takes the cipher lock,
 * keys the shared cipher from the current key and salt texts, then walks the fields. The stored
 * form is Base64 of the ciphertext, and read_stored decides whether a value is already in it. Key
 * and salt must therefore be the same when a value is read as when it was written.
 */
#include "vossa/helpers/password_helper.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glib.h>
#include <glibmm/error.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "marnel/setting/network_setting.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/crypto/crypto_error.hpp"
#include "vossa/contracts/crypto/isymmetric_cipher.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/crypto/open_ssl_symmetric_cipher.hpp"

namespace orvandel::vossa::helpers {

using contracts::crypto::ISymmetricCipher;

namespace {

constexpr const char* ALGORITHM = "aes_256_cbc";
// The AES block size: CBC ciphertext is a whole number of these blocks, which is_stored_form
// relies on.
constexpr std::size_t BLOCK_SIZE = 16;

// Has a lock of its own, taken inside initialize while cipher_lock is held. Code holding this lock
// must not ask for cipher_lock, or the two could deadlock.
struct KeySource {
  std::mutex lock;
  std::string key_text;
  std::string salt_text;
};

KeySource& key_source() {
  static KeySource source;
  return source;
}

// The cipher and its key are shared: one helper call at a time derives and uses it.
std::mutex& cipher_lock() {
  static std::mutex lock;
  return lock;
}

// Call with cipher_lock held and initialize the result before use: the same object is handed out
// again and may still carry an earlier key. A null from the container also leads to the fallback.
std::shared_ptr<ISymmetricCipher> shared_cipher() {
  auto* container = foundation::Services::container();
  if (container && container->has<ISymmetricCipher>())
    if (auto cipher = container->resolve<ISymmetricCipher>()) return cipher;
  // Without a registered cipher the stored form stays the same: it is fixed by the saved files.
  static auto fallback = std::make_shared<supports::crypto::OpenSSLSymmetricCipher>();
  return fallback;
}

// Owns bytes that are wiped when it goes out of scope, also when an exception unwinds. Copying is
// disabled so that no second buffer escapes the wipe; pass the vector as a temporary or moved,
// since a named one would be copied.
class ScrubbedBytes {
public:
  explicit ScrubbedBytes(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  ~ScrubbedBytes() { OPENSSL_cleanse(m_bytes.data(), m_bytes.size()); }
  ScrubbedBytes(const ScrubbedBytes&) = delete;
  ScrubbedBytes& operator=(const ScrubbedBytes&) = delete;
  const std::vector<std::uint8_t>& get() const { return m_bytes; }

private:
  std::vector<std::uint8_t> m_bytes;
};

// Standard Base64 of a whole number of cipher blocks, with nothing else in it.
bool is_stored_form(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return false;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '=') {
      // Padding may stand only in the last two places, and the branch below refuses any other
      // character after it.
      if (i < text.size() - 2) return false;
      ++padding;
    } else if (padding || !(g_ascii_isalnum(c) || c == '+' || c == '/')) {
      return false;
    }
  }
  // 24 characters ending in "==" decode to 24 / 4 * 3 - 2 = 16 bytes, one block, and pass;
  // "secret12" decodes to 6 bytes and is taken for plain text.
  std::size_t decoded = text.size() / 4 * 3 - padding;
  return decoded % BLOCK_SIZE == 0;
}

// The plain text of a stored value, or nothing when it is not the stored form of a text under the
// current key.
std::optional<std::string> read_stored(ISymmetricCipher& cipher, const std::string& text) {
  // This test comes before decoding because g_base64_decode skips characters outside the alphabet
  // instead of reporting them. Errors from decrypt are passed on, and the two callers treat them
  // differently.
  if (!is_stored_form(text)) return std::nullopt;
  gsize length = 0;
  std::unique_ptr<guchar, decltype(&g_free)> decoded(g_base64_decode(text.c_str(), &length), g_free);
  ScrubbedBytes plain(cipher.decrypt({decoded.get(), length}));
  const auto& p = plain.get();
  std::string result(p.begin(), p.end());
  // Decrypting under a different key need not raise an error, so bytes that cannot be a text are
  // rejected here as well.
  const bool readable = result.find('\0') == std::string::npos &&
                        g_utf8_validate(result.data(), static_cast<gssize>(result.size()), nullptr);
  if (!readable) {
    OPENSSL_cleanse(result.data(), result.size());
    return std::nullopt;
  }
  return result;
}

// The setters and getters made below hold references to the settings object, so a Field must not
// outlive it.
struct Field {
  std::function<std::string()> get;
  std::function<void(const std::string&)> set;
};

// Where the value of the option "PASSWORD" lies in an options text ("ENCRYPTED=true,PASSWORD=key"):
// options are separated by ",", ";" or blanks, which the stored form never holds.
std::pair<std::size_t, std::size_t> option_password(const std::string& options) {
  // Compares only at the start of an option, so "OLDPASSWORD=" does not match; the first match
  // wins. For "ENCRYPTED=true,PASSWORD=key" the second option starts at 15 and the result is {24,
  // 27}.
  for (std::size_t start = 0; start < options.size();) {
    std::size_t end = options.find_first_of(",; ", start);
    if (end == std::string::npos) end = options.size();
    static constexpr std::string_view name = "PASSWORD=";
    if (options.compare(start, name.size(), name) == 0) return {start + name.size(), end};
    start = end + 1;
  }
  return {std::string::npos, std::string::npos};
}

// Where the key of an attached database ("schema,path,key") lies: its third field.
std::pair<std::size_t, std::size_t> attached_key(const std::string& entry) {
  const std::size_t first = entry.find(',');
  // Passes npos on instead of searching from npos + 1, which would wrap to 0. For "main,a.db,key"
  // the commas are at 4 and 9, giving {10, 13}.
  const std::size_t second = first == std::string::npos ? first : entry.find(',', first + 1);
  if (second == std::string::npos) return {std::string::npos, std::string::npos};
  const std::size_t end = entry.find(',', second + 1);
  return {second + 1, end == std::string::npos ? entry.size() : end};
}

// A field over the part [begin, end) of a text that `get` reads and `set` writes.
Field part_of(std::function<std::string()> get, std::function<void(const std::string&)> set,
              std::pair<std::size_t, std::size_t> (*locate)(const std::string&)) {
  // A missing part reads as an empty string, which both passes skip.
  return {[get, locate] {
            const std::string text = get();
            const auto [begin, end] = locate(text);
            return begin == std::string::npos ? std::string() : text.substr(begin, end - begin);
          },
          [get, set, locate](const std::string& value) {
            // Reads and locates again instead of keeping positions from the getter, because the
            // text may have changed since. Everything around the part is kept.
            std::string text = get();
            const auto [begin, end] = locate(text);
            if (begin == std::string::npos) return;
            text.replace(begin, end - begin, value);
            set(text);
          }};
}

std::vector<Field> secrets_of(model::setting::Server& s) {
  std::vector<Field> fields{
      {[&s] { return s.get_password(); }, [&s](const std::string& v) { s.set_password(v); }},
      {[&s] { return s.get_ssh_password(); }, [&s](const std::string& v) { s.set_ssh_password(v); }},
      {[&s] { return s.get_ssl_password(); }, [&s](const std::string& v) { s.set_ssl_password(v); }},
      {[&s] { return s.get_http_password(); }, [&s](const std::string& v) { s.set_http_password(v); }},
      // The key of an encrypted database file, and those of the files attached to it.
      part_of([&s] { return s.get_options(); }, [&s](const std::string& v) { s.set_options(v); }, option_password),
  };
  // Each closure keeps its own copy of `i`. The indexes stay valid because the setters replace an
  // entry and never add or remove one.
  for (std::size_t i = 0; i < s.get_databases().size(); ++i)
    fields.push_back(part_of([&s, i] { return s.get_databases()[i]; },
                             [&s, i](const std::string& v) {
                               // Changes one entry in a copy and hands the whole list back through
                               // the setter.
                               auto databases = s.get_databases();
                               databases[i] = v;
                               s.set_databases(databases);
                             },
                             attached_key));
  return fields;
}

std::vector<Field> secrets_of(model::setting::NetworkSetting& n) {
  return {{[&n] { return n.get_proxy_password(); }, [&n](const std::string& v) { n.set_proxy_password(v); }}};
}

// Runs at the start of each pass, so a key or salt text changed in between takes effect with the
// next one.
void initialize(ISymmetricCipher& cipher) {
  cipher.initialize(PasswordHelper::get_key_text(), PasswordHelper::get_salt_text(), ALGORITHM);
}

// Encrypting twice is harmless to the value: one that already reads as stored form under the
// current key is left alone. An error from the cipher is logged and ends the pass, so the fields
// before it are encrypted while it and the later ones keep their text.
void encrypt_fields(const std::vector<Field>& fields) {
  std::lock_guard guard(cipher_lock());
  auto cipher = shared_cipher();
  try {
    initialize(*cipher);
    for (const auto& field : fields) {
      std::string text = field.get();
      if (text.empty()) continue;
      std::optional<std::string> already;
      // A plain password can happen to look like the stored form, for example 64 Base64
      // characters, which decode to 48 bytes. Its failed decryption must not end the pass, so it
      // is caught here and the value is encrypted like any other.
      try {
        already = read_stored(*cipher, text);
      } catch (const Glib::Error&) {
        // Not ciphertext under this key: a plain value.
      }
      if (already) {
        // Only the fact that it could be read matters; the plain text obtained on the way is
        // wiped.
        OPENSSL_cleanse(already->data(), already->size());
        continue;
      }
      ScrubbedBytes encrypted(cipher->encrypt({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
      OPENSSL_cleanse(text.data(), text.size());
      const auto& e = encrypted.get();
      std::unique_ptr<gchar, decltype(&g_free)> stored(g_base64_encode(e.data(), e.size()), g_free);
      // The setter takes a string built from this buffer, which is freed at the end of the
      // iteration.
      field.set(stored.get());
    }
  } catch (const Glib::Error& error) {
    foundation::LoggingService::error(nullptr, "encrypt password failed: %s", error.what());
  }
}

// A value that is not in the stored form, such as "hello" with its 5 characters, keeps its text,
// so settings with plain passwords load unchanged. If the cipher cannot be initialized, no field
// is touched.
void decrypt_fields(const std::vector<Field>& fields) {
  std::lock_guard guard(cipher_lock());
  auto cipher = shared_cipher();
  try {
    initialize(*cipher);
  } catch (const Glib::Error& error) {
    foundation::LoggingService::error(nullptr, "decrypt password failed: %s", error.what());
    return;
  }
  // Each field on its own: one that does not decrypt keeps its text and the others go on.
  for (const auto& field : fields) {
    std::string text = field.get();
    if (text.empty()) continue;
    try {
      if (auto plain = read_stored(*cipher, text)) {
        field.set(*plain);
        OPENSSL_cleanse(plain->data(), plain->size());
      }
    } catch (const Glib::Error& error) {
      // In the stored form but not under this key: written by another user or on another computer.
      foundation::LoggingService::error(nullptr, "decrypt password failed: %s", error.what());
    }
  }
}

// A uniform number in [0, bound); bound must not be 0. For 10, 2^32 mod 10 is 6, so draws 0 to 5
// are repeated and the 4294967290 values left divide evenly by 10. For a power of two the
// threshold is 0 and no draw is repeated.
std::uint32_t random_below(std::uint32_t bound) {
  // Values below 2^32 mod bound would make the low results likelier: draw again.
  const std::uint32_t threshold = static_cast<std::uint32_t>(-bound) % bound;
  for (;;) {
    std::uint32_t r = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) != 1)
      throw Glib::Error(contracts::crypto::crypto_error_quark(), -1, "Failed to generate random bytes");
    if (r >= threshold) return r % bound;
  }
}

}  // namespace

// These four change the object they are given. Cipher errors are logged, not thrown, so a caller
// learns of a failure only from a value that stayed as it was.
void PasswordHelper::encrypt_password(model::setting::Server& server) { encrypt_fields(secrets_of(server)); }
void PasswordHelper::decrypt_password(model::setting::Server& server) { decrypt_fields(secrets_of(server)); }
void PasswordHelper::encrypt_password(model::setting::NetworkSetting& network) { encrypt_fields(secrets_of(network)); }
void PasswordHelper::decrypt_password(model::setting::NetworkSetting& network) { decrypt_fields(secrets_of(network)); }

namespace {
// Presents a local string as a single Field, so text follows the same rules as the settings: empty
// input, or input the pass cannot convert, comes back unchanged.
std::string crypt_text(const std::string& text, void (*crypt)(const std::vector<Field>&)) {
  std::string value = text;
  crypt({{[&value] { return value; }, [&value](const std::string& v) { value = v; }}});
  return value;
}
}  // namespace

std::string PasswordHelper::encrypt_text(const std::string& text) { return crypt_text(text, encrypt_fields); }
std::string PasswordHelper::decrypt_text(const std::string& text) { return crypt_text(text, decrypt_fields); }

std::string PasswordHelper::generate_password(int length) {
  static constexpr std::array<std::string_view, 4> groups = {
      "1234567890",
      "~!@#$%^&*<>;:,?",
      "aeiouAEIOU",
      "bcdfghjklmnpqrstvwxyzBCDFGHJKLMNPQRSTVWXYZ",
  };
  std::string password;
  if (length <= 0) return password;
  password.reserve(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    // The group is drawn first, then a character in it, so groups are equally likely but
    // characters are not: a given digit has a chance of 1/40, a given consonant 1/168. A short
    // password need not contain all four groups. A failure of the random source is thrown to the
    // caller.
    std::string_view group = groups[random_below(groups.size())];
    password.push_back(group[random_below(static_cast<std::uint32_t>(group.size()))]);
  }
  return password;
}

namespace {

// The member pointer selects the key or the salt text. The result is copied while the lock is
// held, so a concurrent write cannot disturb it.
std::string read_source(std::string KeySource::*field, const char* fallback) {
  auto& source = key_source();
  std::lock_guard guard(source.lock);
  return (source.*field).empty() ? fallback : source.*field;
}

// Writing an empty text brings the fallback back. Values encrypted under the earlier text no
// longer decrypt afterwards, so decrypt them before the change and encrypt them again after it.
void write_source(std::string KeySource::*field, const std::string& text) {
  auto& source = key_source();
  std::lock_guard guard(source.lock);
  source.*field = text;
}

}  // namespace

std::string PasswordHelper::get_key_text() { return read_source(&KeySource::key_text, g_get_user_name()); }
void PasswordHelper::set_key_text(const std::string& text) { write_source(&KeySource::key_text, text); }
std::string PasswordHelper::get_salt_text() { return read_source(&KeySource::salt_text, g_get_host_name()); }
void PasswordHelper::set_salt_text(const std::string& text) { write_source(&KeySource::salt_text, text); }

}  // namespace orvandel::vossa::helpers
