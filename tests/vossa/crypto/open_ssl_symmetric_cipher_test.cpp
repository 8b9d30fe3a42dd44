#include "vossa/supports/crypto/open_ssl_symmetric_cipher.hpp"

#include <string>
#include <vector>

#include <glibmm/base64.h>
#include <glibmm/error.h>
#include <gtest/gtest.h>

#include "vossa/contracts/crypto/crypto_error.hpp"
#include "vossa/foundation/container.hpp"

namespace orvandel::vossa::supports::crypto::open_ssl_symmetric_cipher_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string base64(const Bytes& data) { return Glib::Base64::encode(std::string(data.begin(), data.end())); }

// The message of the "Crypto" error that `f` throws, or "" when it throws none.
template <class F> std::string crypto_failure(F&& f) {
  try {
    f();
  } catch (const Glib::Error& e) {
    EXPECT_EQ(e.domain(), contracts::crypto::crypto_error_quark());
    EXPECT_EQ(e.code(), -1);
    return e.what();
  }
  return "";
}

TEST(SymmetricCipher, KnownAnswers) {
  // Computed independently: EVP_BytesToKey by hand (SHA-1, two rounds, zero-padded 8-byte salt)
  // and a plain AES-256-CBC encryption with the resulting key and IV.
  struct Case {
    const char* key;
    const char* salt;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      {"orvandel", "workstation-01", "s3cret!", "srMgcGlThI3HTABeF7yCQQ=="},
      {"orvandel", "workstat", "s3cret!", "srMgcGlThI3HTABeF7yCQQ=="},
      {"ada", "pc", "p", "ZqQbFWNwCIby4XAisSMm+g=="},
      {"ada", "pc", "0123456789abcdef", "TNPjPyQfBC/0vMdjrUJ8VmtvxztXXSpslMJN5Ivdzpo="},
      {"ada", "pc", "", "jY76x8UcyTI6wWc/av4N7Q=="},
      {"", "", "x", "uhz8JmuWibCXW8qSGl39gA=="},
  };
  OpenSSLSymmetricCipher cipher;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " / " + c.salt + " / " + c.plain);
    cipher.initialize(c.key, c.salt, "aes_256_cbc");
    Bytes encrypted = cipher.encrypt(bytes(c.plain));
    EXPECT_EQ(base64(encrypted), c.cipher);
    EXPECT_EQ(cipher.decrypt(encrypted), bytes(c.plain));
  }
}

TEST(SymmetricCipher, CiphertextIsWholeBlocksAndRepeatable) {
  OpenSSLSymmetricCipher cipher;
  cipher.initialize("user", "host-name", "aes_256_cbc");
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 1000u}) {
    Bytes plain(n, 'a');
    Bytes first = cipher.encrypt(plain);
    EXPECT_EQ(first.size(), 16 * (n / 16 + 1)) << n;
    EXPECT_EQ(cipher.encrypt(plain), first) << n;
    EXPECT_EQ(cipher.decrypt(first), plain) << n;
  }
}

TEST(SymmetricCipher, Failures) {
  OpenSSLSymmetricCipher never_initialised;
  EXPECT_EQ(crypto_failure([&] { never_initialised.encrypt(bytes("x")); }), "Failed to initialize encrypt function");
  EXPECT_EQ(crypto_failure([&] { never_initialised.decrypt(Bytes(16)); }), "Failed to initialize decrypt function");

  OpenSSLSymmetricCipher cipher;
  cipher.initialize("user", "host", "aes_256_cbc");
  Bytes encrypted = cipher.encrypt(bytes("password"));
  EXPECT_EQ(crypto_failure([&] { cipher.decrypt(Bytes(encrypted.begin(), encrypted.end() - 1)); }),
            "Failed to decrypt data finally");
  EXPECT_EQ(crypto_failure([&] { cipher.decrypt({}); }), "Failed to decrypt data finally");

  // Under another key the padding check normally fails; when it happens to pass the bytes differ.
  cipher.initialize("other", "host", "aes_256_cbc");
  Bytes other;
  std::string message = crypto_failure([&] { other = cipher.decrypt(encrypted); });
  if (message.empty()) {
    EXPECT_NE(other, bytes("password"));
  } else {
    EXPECT_EQ(message, "Failed to decrypt data finally");
  }
}

TEST(SymmetricCipher, OnlyTheFirstEightSaltBytesCount) {
  OpenSSLSymmetricCipher cipher;
  auto encrypt_with_salt = [&](const std::string& salt) {
    cipher.initialize("user", salt, "aes_256_cbc");
    return cipher.encrypt(bytes("password"));
  };
  EXPECT_EQ(encrypt_with_salt("abcdefgh"), encrypt_with_salt("abcdefghXYZ"));
  EXPECT_NE(encrypt_with_salt("abcdefgh"), encrypt_with_salt("abcdefgX"));
  // A short salt is completed with zero bytes: the same as the text with its zeros spelled out.
  EXPECT_EQ(encrypt_with_salt("pc"), encrypt_with_salt(std::string("pc\0\0\0\0\0\0", 8)));
  EXPECT_NE(encrypt_with_salt("pc"), encrypt_with_salt("pc-1"));
}

TEST(SymmetricCipher, BuiltByTheContainer) {
  auto container = foundation::Container::create();
  container->register_type<contracts::crypto::ISymmetricCipher, OpenSSLSymmetricCipher>();
  auto cipher = container->resolve<contracts::crypto::ISymmetricCipher>();
  ASSERT_NE(cipher, nullptr);
  EXPECT_EQ(container->resolve<contracts::crypto::ISymmetricCipher>(), cipher);
  cipher->initialize("ada", "pc", "aes_256_cbc");
  EXPECT_EQ(base64(cipher->encrypt(bytes("p"))), "ZqQbFWNwCIby4XAisSMm+g==");
}

}  // namespace
}  // namespace orvandel::vossa::supports::crypto::open_ssl_symmetric_cipher_test
