#include "vossa/supports/crypto/open_ssl_asymmetric_cipher.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <glib.h>
#include <glibmm/base64.h>
#include <glibmm/error.h>
#include <gtest/gtest.h>

#include "vossa/contracts/crypto/crypto_error.hpp"
#include "vossa/foundation/container.hpp"

namespace orvandel::vossa::supports::crypto::open_ssl_asymmetric_cipher_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A 1024-bit key made for this test only, and "known answer" encrypted under it with RSA-OAEP
// (SHA-1) by another implementation.
constexpr const char* TEST_PRIVATE_KEY = R"(-----BEGIN PRIVATE KEY-----
MIICdwIBADANBgkqhkiG9w0BAQEFAASCAmEwggJdAgEAAoGBAO+tU3UIwqqsREWl
pDZUaygLiVBY8PXYfyePQRmYpWGJPPd/xoYavmjSwGACi5pRKPouvzyH8UZcFA7r
EcO2q81/7UK35OfLu43jppYfLbf9rHs3E+rb3LX/qSHkTTgDVLWI+3Sp+HVjktcb
KmImsFlHxyW5xuYqUppoI8BiSZvRAgMBAAECgYBWzFhrC+8jzBs1ddVQb6YW7Iaf
+HXbMrpp4zFaSbOq7P6NS1LkAg9u+tP8cS+JhVbns8JB86FnL7V76ZmXXTI+GGhd
zwHA++EnMOB64A+rtj/i/n7605kMXqdGH8xLZLRwGQWJ3MAmQwAHD/P6k1k9Qrk4
ZSzPs9aVOqJAb94l+QJBAPoFe6WNPXL5jHNHbcjxufLirqt+Bbpfym8pYudhjhlg
XJ1AYNaY70PX4SSbtcuAgtUHtCdKpJLRCW+JKRNfTCsCQQD1aIUAh0EZSk9sRsiM
p9tgSL1EkcKsZOkQtTGy1hma6jih+oMt7x7jMekVp02jkHnAfVrwP2maBupgLb8h
Mm3zAkEAg2gQVbHHQz+vtwMqy3to/SRxI4dH4W3pSsWYyv22HtZLtwaYHxIgZyr2
lTQVt5Cisu6qnCAaIWQmrm2LnjfvIwJATCNyaFiOVPdeLtzDKgiGIphOyHBksrHY
MYvV8INGjG6wxWiAvIac0aZRh5tRljaj35nE1hcGf3g3zUFENFt+CwJBAK/yvFVs
YTDjleHqyF9BKPaPZ9bpQzYPo2Prr41uG5NTHYC17mOmgGVDFDKY4IOrWZ5l3k0y
FkRLxKHFxdSs0Pc=
-----END PRIVATE KEY-----
)";
constexpr const char* TEST_CIPHERTEXT =
    "u/BTL5mM5/UjcOWjmAWHTziVOAU9VtrHRcrTwrDWeUShcC6TMKlwmwe0deBG7FKuZhApE8Gr/3ZU1hnd8Q7IvSKm79PCNRqS+HYj7zRPFwcQEqAn"
    "2lYvz+4jXTL0lYcFj5deZUvCn8rJ9aqSYUHPLHWP69GomwRA2B+xRavvBo8=";
// The same key under the pass phrase "x".
constexpr const char* TEST_ENCRYPTED_KEY = R"(-----BEGIN ENCRYPTED PRIVATE KEY-----
MIIC3TBXBgkqhkiG9w0BBQ0wSjApBgkqhkiG9w0BBQwwHAQIZP3AEAYwTGcCAggA
MAwGCCqGSIb3DQIJBQAwHQYJYIZIAWUDBAEqBBAnI4uLNuvkIqa0B2feKBzjBIIC
gPHmkIRl8DChEeKErAUv7EMJw5NQSyUh8XE7BDznqP57DjB252GO4ym0TKQq5jBF
qS5zW35HbVZEtzEoSzK/GdA6pNrpabEZFPbwtGocjgAXCmjWzLkcZj0UaJ8xp8Co
2NhunQ9guk9Ith/zjVblKUYU2NXbuzNIrhBPReA1I5UmBMrBU6l9fiFftLehRfpm
z//H7BYPp+l7zYmNixvkL4ZmGzu9wMyaJnGM5e/hSAUAZ6OB/8GelHiaGsYObWva
DWKGb8yWOl1zLuUuQKIdQn9oP3LmAr/CPVyk9KMgptLgFkacm0QBl05r6uvx6S3A
RSiPI3YMhygUmW1tbeDRIo+6UHw49gbrurDU2p69zuJfBMUHh2CetMT3p9Un8w/s
mXdw49D9qktAA9YOVJEFNtGyT0Fe1iisx1vBD8hD1mc4vIWgSVErtN/Ph+V5CC7E
ARSM4JW9WwjALQqoRgcFnmRqQ//1+n/A5cGyW7yyo06st//b32Oyl8PQC3yEEKW1
bfml0sc05fsx7XzYNByOMMzzvtOEqucaPpM0QtRckB7nMaS0mKk5wYkzeotWi5DO
WJIkBucZFQx/pQrxuIPS1iXp35GnoFYfbEN6hjr6t2woLDgQmbkKyN5+ozrgOEry
gUt/pPHQtEp3gmDS2mteInjFkadjPQm6ytnPNPdmZB9ouCum/gBXOZFiMCyCUvPe
KzmyEiZTTAEv7VIGWjfgU1SC9XW5MbTtgeSG8YpgGguQwnPJ1cyGu8JeNNE6hQp6
ytNwRueWzeoa7wJbfTDwvt10U46B3/k59TNUSMhFiHYSQP2ahGDBeci7cRbQUf5M
alUSXYdv/fuvLiCPy6hQL6o=
-----END ENCRYPTED PRIVATE KEY-----
)";

class AsymmetricCipher : public testing::Test {
protected:
  void SetUp() override {
    gchar* dir = g_dir_make_tmp("orvandel-rsa-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    m_dir = dir;
    g_free(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }

  std::string path(const char* name) const { return (m_dir / name).string(); }
  std::string write(const char* name, const std::string& text) const {
    std::ofstream(m_dir / name) << text;
    return path(name);
  }
  static std::string read(const std::string& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
  }

  fs::path m_dir;
};

// The failing call's error code and message; "" when nothing was thrown.
template <class F> std::pair<int, std::string> crypto_failure(F&& f) {
  try {
    f();
  } catch (const Glib::Error& e) {
    EXPECT_EQ(e.domain(), contracts::crypto::crypto_error_quark());
    return {e.code(), e.what()};
  }
  return {0, ""};
}

TEST_F(AsymmetricCipher, DecryptsAKnownCiphertext) {
  OpenSSLAsymmetricCipher cipher;
  cipher.load_private_key(write("private.pem", TEST_PRIVATE_KEY));
  std::string ciphertext = Glib::Base64::decode(TEST_CIPHERTEXT);
  EXPECT_EQ(cipher.decrypt(bytes(ciphertext)), bytes("known answer"));
}

TEST_F(AsymmetricCipher, SavedKeyFilesLoadBackAndRoundTrip) {
  OpenSSLAsymmetricCipher generator;
  generator.initialize();
  generator.save_key_file(path("public.pem"), path("private.pem"));

  struct stat info {};
  ASSERT_EQ(stat(path("private.pem").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  auto texts = generator.save_key();
  EXPECT_EQ(read(path("public.pem")), texts.public_key);
  EXPECT_EQ(read(path("private.pem")), texts.private_key);
  EXPECT_EQ(texts.public_key.rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
  EXPECT_EQ(texts.private_key.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);

  OpenSSLAsymmetricCipher sender;
  sender.load_public_key(path("public.pem"));
  Bytes message(214, 'm');
  Bytes encrypted = sender.encrypt(message);
  EXPECT_EQ(encrypted.size(), 256u);
  // OAEP is randomised: the same message never encrypts the same way twice.
  EXPECT_NE(sender.encrypt(message), encrypted);
  EXPECT_EQ(crypto_failure([&] { sender.encrypt(Bytes(215, 'm')); }).second, "Failed to encrypt data.");
  // A public key cannot decrypt.
  EXPECT_EQ(crypto_failure([&] { sender.decrypt(encrypted); }).second, "Failed to decrypt data.");

  OpenSSLAsymmetricCipher receiver;
  receiver.load_private_key(path("private.pem"));
  EXPECT_EQ(receiver.decrypt(encrypted), message);
  EXPECT_EQ(generator.decrypt(encrypted), message);
  EXPECT_EQ(crypto_failure([&] { receiver.decrypt(Bytes(256, 1)); }).second, "Failed to decrypt data.");
}

TEST_F(AsymmetricCipher, MissingOrUnreadableKeys) {
  OpenSSLAsymmetricCipher cipher;
  EXPECT_EQ(crypto_failure([&] { cipher.encrypt(bytes("x")); }),
            std::make_pair(-1, std::string("Failed to create public key context.")));
  EXPECT_EQ(crypto_failure([&] { cipher.decrypt(bytes("x")); }),
            std::make_pair(-1, std::string("Failed to create public key context.")));
  EXPECT_EQ(crypto_failure([&] { cipher.save_key_file(path("pub"), path("priv")); }),
            std::make_pair(-1, std::string("Failed to write private key.")));
  EXPECT_FALSE(fs::exists(path("pub")));

  cipher.load_private_key(write("private.pem", TEST_PRIVATE_KEY));
  // A failed load leaves no current key, and an encrypted key is refused without asking for a
  // pass phrase.
  struct Case {
    std::string file;
    bool is_public;
    const char* message;
  };
  const Case cases[] = {
      {path("absent.pem"), true, "Failed to load public key."},
      {write("garbage.pem", "not a key"), false, "Failed to load private key."},
      {path("private.pem"), true, "Failed to load public key."},
      {write("encrypted.pem", TEST_ENCRYPTED_KEY), false, "Failed to load private key."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    cipher.load_private_key(path("private.pem"));
    auto failure = crypto_failure([&] {
      if (c.is_public) cipher.load_public_key(c.file);
      else cipher.load_private_key(c.file);
    });
    EXPECT_EQ(failure, std::make_pair(-1, std::string(c.message)));
    EXPECT_EQ(crypto_failure([&] { cipher.encrypt(bytes("x")); }).second, "Failed to create public key context.");
  }
}

TEST_F(AsymmetricCipher, BuiltByTheContainer) {
  auto container = foundation::Container::create();
  container->register_type<contracts::crypto::IAsymmetricCipher, OpenSSLAsymmetricCipher>();
  auto cipher = container->resolve<contracts::crypto::IAsymmetricCipher>();
  ASSERT_NE(cipher, nullptr);
  cipher->load_private_key(write("private.pem", TEST_PRIVATE_KEY));
  EXPECT_EQ(cipher->decrypt(cipher->encrypt(bytes("abc"))), bytes("abc"));
}

}  // namespace
}  // namespace orvandel::vossa::supports::crypto::open_ssl_asymmetric_cipher_test
