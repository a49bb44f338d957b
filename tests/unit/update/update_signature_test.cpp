/*
 * Checks Ed25519 signatures given as base64 text over raw message bytes, with the public key
 * either bare or wrapped as SPKI. Small helpers turn hex into bytes, wrap a raw key and shift a
 * signature's scalar. A published vector shows that good input verifies; a table then varies the
 * key, message or signature and compares the exact error text. Two further tests cover a key that
 * is not a curve point and the key built into the program.
 */
#include "update/update_signature.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "signing_key.h"
#include "util/crypto/base64.h"

namespace qv::update {
namespace {

// Reads two digits at a time, so "d75a" gives 0xd7 and 0x5a. An odd digit at the end is ignored.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

// A view without a copy: the text must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// RFC 8032, section 7.1, test 1: the empty message.
const std::vector<std::uint8_t> kRfcPublicKey =
    from_hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
const std::vector<std::uint8_t> kRfcSignature = from_hex(
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
    "655141438e7a100b");

// Puts a 12-byte header before the raw key. With a 32-byte key that makes 44 bytes, which base64
// writes as 15 groups of four, the 60 characters expected below.
std::string spki_text(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> der = {0x30, 0x2A, 0x30, 0x05, 0x06, 0x03, 0x2B, 0x65, 0x70, 0x03, 0x21, 0x00};
  der.insert(der.end(), raw.begin(), raw.end());
  return crypto::base64_encode(der);
}

// S + ℓ: the same signature with its scalar no longer below the group order.
std::vector<std::uint8_t> with_s_plus_order(std::vector<std::uint8_t> signature) {
  // Least significant byte first, like the scalar in the second half of the signature, so the two
  // add up byte by byte from index 0. The first 32 signature bytes stay as they are.
  const std::array<std::uint8_t, 32> order = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                              0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    // At most 255 + 255 + 1 = 511, so the carry is 0 or 1. A scalar byte of 0x20 plus 0xed gives
    // 0x10d: 0x0d is stored and 1 carried. A scalar below the order leaves no carry after the last
    // byte.
    unsigned sum = signature[32 + i] + order[i] + carry;
    signature[32 + i] = static_cast<std::uint8_t>(sum);
    carry = sum >> 8;
  }
  return signature;
}

TEST(UpdateSignature, RfcVectorVerifiesWithSpkiOrBareKey) {
  const std::string signature = crypto::base64_encode(kRfcSignature);
  EXPECT_TRUE(verify_signature_with_key(spki_text(kRfcPublicKey), {}, signature));
  EXPECT_TRUE(verify_signature_with_key(crypto::base64_encode(kRfcPublicKey), {}, signature));
  EXPECT_EQ(spki_text(kRfcPublicKey).size(), 60u);
}

struct SignatureCase {
  const char* name;
  std::string key;
  std::string message;
  std::string signature;
  std::string failure;  // empty: verifies
};

// The case's name, where gtest would print its bytes.
void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.name; }

class SignatureTable : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(SignatureTable, Answers) {
  const auto& c = GetParam();
  Status verified = verify_signature_with_key(c.key, bytes_of(c.message), c.signature);
  if (c.failure.empty()) {
    EXPECT_TRUE(verified) << verified.error();
  } else {
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), c.failure);
  }
}

std::vector<SignatureCase> signature_cases() {
  static const testing::SigningKey key;
  const std::string manifest = R"({"platforms":{}})";
  const std::string good = key.sign(manifest);
  std::string url_safe = good;
  for (char& c : url_safe) c = c == '+' ? '-' : c == '/' ? '_' : c;
  // A signature may happen to contain neither '+' nor '/', and then the mapping changes nothing.
  // Forcing one '-' keeps the case meaningful for any key.
  if (url_safe == good) url_safe[0] = '-';
  std::string middle_break = good;
  middle_break.insert(40, "\n");
  auto signature = key.signature_bytes(manifest);
  // 63 bytes encode to valid base64, so this reaches the length check rather than the decoder's
  // error.
  std::vector<std::uint8_t> short_signature(signature.begin(), signature.end() - 1);
  const std::string k = key.public_key_text();
  // A signature of 64 bytes takes 88 characters, the last two of them padding, so substr(0, 86)
  // removes just the padding. An empty text decodes without error to zero bytes and is refused for
  // its length.
  return {
      {"Verifies", k, manifest, good, ""},
      {"TrailingLineFeed", k, manifest, good + "\n", ""},
      {"SpacesAround", k, manifest, "  " + good + " \t", ""},
      {"LineBreakInside", k, manifest, middle_break, "the signature is not valid base64"},
      {"UrlSafeAlphabet", k, manifest, url_safe, "the signature is not valid base64"},
      {"Unpadded", k, manifest, good.substr(0, 86), "the signature is not valid base64"},
      {"SixtyThreeBytes", k, manifest, crypto::base64_encode(short_signature),
       "the signature is not an Ed25519 signature"},
      {"Empty", k, manifest, "", "the signature is not an Ed25519 signature"},
      {"NonCanonicalScalar", k, manifest, crypto::base64_encode(with_s_plus_order(signature)),
       "the signature does not verify"},
      {"AppendedByte", k, manifest + "\n", good, "the signature does not verify"},
      {"OtherKey", testing::SigningKey().public_key_text(), manifest, good, "the signature does not verify"},
      {"KeyOf31Bytes", crypto::base64_encode(std::vector<std::uint8_t>(31, 7)), manifest, good,
       "the update key is 31 bytes, not 32"},
      {"KeyNotBase64", "not a key!", manifest, good, "the update key is not valid base64"},
      {"KeyWithForeignHeader", crypto::base64_encode(std::vector<std::uint8_t>(44, 1)), manifest, good,
       "the update key is 44 bytes but not an Ed25519 SPKI key"},
      // The key is read first: a bad key is reported even when the signature is bad too.
      {"KeyBeforeSignature", crypto::base64_encode(std::vector<std::uint8_t>(31, 7)), manifest, "%%",
       "the update key is 31 bytes, not 32"},
  };
}

// gtest builds the test names from these, so a case name must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, SignatureTable, ::testing::ValuesIn(signature_cases()),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(UpdateSignature, KeyThatIsNoCurvePointIsUnusable) {
  // y = 2 has no x on the curve.
  std::vector<std::uint8_t> not_a_point(32, 0);
  // The encoding is little-endian, so the first byte alone sets y to 2. The key has the right
  // length and passes the size check; the refusal comes later, and its text is compared by prefix.
  not_a_point[0] = 2;
  Status verified =
      verify_signature_with_key(crypto::base64_encode(not_a_point), {}, crypto::base64_encode(kRfcSignature));
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().rfind("the update key is unusable: ", 0), 0u) << verified.error();
}

TEST(UpdateSignature, BuiltInKeyIsAnEd25519Key) {
  // Whatever the build's key, it must read; the RFC signature simply does not verify under it.
  Status verified = verify_update_signature(std::string_view(), crypto::base64_encode(kRfcSignature));
  // Key errors are reported before signature errors, so getting as far as "does not verify" shows
  // that the built-in key was read.
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error(), "the signature does not verify");
}

}  // namespace
}  // namespace qv::update
