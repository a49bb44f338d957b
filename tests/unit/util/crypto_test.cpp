/*
 * Checks SHA-256, Base64, Ed25519 and random bytes against published examples and against input
 * that must be refused. Expected values are written as hex or plain text, and small helpers
 * convert between that text and bytes. The file digest tests share a fixture that gives a test its
 * own folder and removes it afterwards. The Ed25519 tests draw on one list of vectors, first
 * unchanged and then with a bit, a scalar or a key altered. The last test swaps the random source
 * and puts it back when its scope ends.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "util/crypto/base64.h"
#include "util/crypto/ed25519.h"
#include "util/crypto/random.h"
#include "util/crypto/sha256.h"

namespace qv::crypto {
namespace {

// Takes two digits per byte and stops before a half pair, so "abc" gives the single byte 0xab.
// Writing the bound as i + 1 < size() also keeps an empty string from wrapping round, as size() -
// 1 would. std::stoi throws if a pair does not start with a hex digit.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// Copies byte by byte with the length taken from the vector, so zero bytes and values above 0x7f,
// such as "\xfb\xff", compare correctly.
std::string bytes_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// --- SHA-256: NIST FIPS 180-2 examples ---

TEST(Sha256, NistOneBlockAndTwoBlockMessages) {
  struct Case {
    std::string message;
    std::string digest;
  };
  // The last message is 56 bytes long. With the marker byte and the 8-byte length that padding
  // adds it needs 65 bytes, one more than a block holds, so the padding spills into a second
  // block.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_hex(sha256(c.message)), c.digest) << '"' << c.message << '"';
}

TEST(Sha256, StreamingOneMillionLettersAMatchesNist) {
  Sha256 hasher;
  const std::string thousand(1000, 'a');
  // A piece of 1000 bytes is 15 blocks and 40 bytes, so the hasher has to carry a partial block
  // from call to call. The total of 1 000 000 is exactly 15625 blocks, which leaves the padding a
  // block of its own.
  for (int i = 0; i < 1000; ++i) hasher.update(thousand);
  EXPECT_EQ(to_hex(hasher.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, StreamingPiecesEqualOneShotAndFinishResets) {
  const std::string message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  Sha256 hasher;
  // Pieces that straddle the 64-byte block edge, and an empty piece.
  hasher.update(message.substr(0, 1));
  // A default string_view has a null data pointer as well as length zero, so this also covers an
  // update without any memory behind it.
  hasher.update(std::string_view());
  hasher.update(message.substr(1, 50));
  // The pieces hold 1, 0, 50 and 5 bytes, which together make the 56 bytes of the message without
  // gap or overlap.
  hasher.update(message.substr(51));
  EXPECT_EQ(hasher.finish(), sha256(message));
  // The same hasher goes on without any reset by the caller. The known digest of "abc" appears
  // only if finish() dropped the earlier message and its length.
  hasher.update("abc");
  EXPECT_EQ(to_hex(hasher.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Gives each test a new folder and deletes it afterwards, also when an assertion in the test
// fails. If the folder cannot be made, folder_ stays empty, gtest skips the test body, and the
// removal in TearDown finds nothing to delete.
class Sha256File : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-crypto-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs writable memory, and the pattern
    // holds the real path only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(Sha256File, ChunkedFileDigestEqualsDigestOfContent) {
  // 1 000 000 'a's read in chunks that do not divide the size evenly.
  auto path = folder_ / "million";
  { std::ofstream(path, std::ios::binary) << std::string(1000000, 'a'); }
  // 65536 leaves a last read of 16960 bytes and 4093 leaves one of 1308. The third size equals the
  // file's, so the data ends exactly at a chunk edge and the end of the file must still be
  // noticed.
  for (std::size_t chunk : {std::size_t{1} << 16, std::size_t{4093}, std::size_t{1000000}}) {
    auto digest = sha256_file(path, chunk);
    ASSERT_TRUE(digest.ok()) << digest.error();
    EXPECT_EQ(to_hex(*digest), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0") << chunk;
  }
  auto empty = folder_ / "empty";
  { std::ofstream(empty, std::ios::binary); }
  // An empty file is not a failure: it gives the digest of the empty message, here with the
  // default chunk size.
  EXPECT_EQ(to_hex(*sha256_file(empty)), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(Sha256File, MissingFileOrFolderFailsNamingThePath) {
  auto missing = sha256_file(folder_ / "absent");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("absent"), std::string::npos) << missing.error();
  EXPECT_FALSE(sha256_file(folder_).ok());  // a folder opens but cannot be read
}

// --- Base64 (RFC 4648 section 10 and the strict refusals) ---

TEST(Base64, EncodesAndDecodesRfc4648Examples) {
  // Lengths from 0 to 6 cover each remainder of three, and so each amount of padding. The bytes fb
  // ff split into the six-bit values 62, 63 and 60, which makes the last case the one that needs
  // "+" and "/".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff", "+/8="},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(plain), encoded);
    auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded;
    EXPECT_EQ(bytes_text(*decoded), plain);
  }
}

TEST(Base64, RefusesEveryNonCanonicalText) {
  // Strict decoding allows one text for each byte string. "g" is 32 and "h" is 33, and after "Z"
  // only their top two bits carry data, so a lenient decoder would read both "Zg==" and "Zh==" as
  // "f".
  const char* refused[] = {
      "Zg",            // padding missing
      "Zg=",           // padding short
      "Zm9vY",         // length not a multiple of four
      "Zh==",          // unused low bits of the last character set
      "Zm9=",          // same, one padding character
      "Z===",          // three padding characters
      "====",          // padding only
      "Zg==Zg==",      // padding in the middle
      "Zm=v",          // "=" inside a group
      "-_8=",          // URL-safe alphabet
      " Zm9v",         // white space at an end
      "Zm9v\n",        // line break at the end
      "Zm\n9v",        // line break inside
      "Zm9v\xc3\xa9",  // non-ASCII
  };
  for (const char* text : refused) EXPECT_FALSE(base64_decode(text).has_value()) << '"' << text << '"';
}

TEST(Base64Url, EncodesWithoutPaddingAndDecodesStrictly) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "-_8"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64url_encode_unpadded(plain), encoded);
    auto decoded = base64url_decode_unpadded(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded;
    EXPECT_EQ(bytes_text(*decoded), plain);
  }
  // Besides padding, the standard alphabet and white space, this covers lengths that leave one
  // character over: "Z" and "Zm9vY" end in six lone bits, too few for a byte. "Zh" and "Zm9" set
  // bits that no byte uses.
  const char* refused[] = {"Zg==", "Zm8=", "+/8", "Z", "Zm9vY", "Zh", "Zm9", "Zm 9v", "Zm9v\n"};
  for (const char* text : refused) EXPECT_FALSE(base64url_decode_unpadded(text).has_value()) << '"' << text << '"';
}

TEST(Base64Url, ThirtyTwoBytesGiveFortyThreeCharacters) {
  // 32 bytes are 256 bits. 42 characters hold only 252 of them, so a 43rd is needed, and its last
  // two bits stay zero.
  std::vector<std::uint8_t> bytes(32, 0xff);
  EXPECT_EQ(base64url_encode_unpadded(bytes).size(), 43u);
}

TEST(Base64Url, ProofKeyChallengeMatchesRfc7636Example) {
  // The S256 challenge is the unpadded Base64url of SHA-256 over the verifier's ASCII characters.
  const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
  // The raw digest bytes go into the encoder, not their hex text, which would give a longer and
  // different challenge.
  EXPECT_EQ(base64url_encode_unpadded(std::span<const std::uint8_t>(sha256(verifier))),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// --- Ed25519: RFC 8032 section 7.1 ---

struct Ed25519Vector {
  const char* name;
  const char* public_key;
  // Owns its text, unlike the other fields, because two of the messages come from functions that
  // return a std::string; a pointer into such a temporary would dangle.
  std::string message_hex;
  const char* signature;
};

// The message signed in this vector is itself a SHA-512 digest of 64 bytes. It is written out
// here, so the test needs no SHA-512 code.
std::string sha512_abc_hex() {
  return "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";
}

// The vector is called 1024, but the message has 1023 bytes, or 2046 hex digits. The vector test
// checks that length, which would catch a digit pair lost from these lines.
std::string test_1024_message_hex() {
  return "08b8b2b733424243760fe426a4b54908632110a66c2f6591eabd3345e3e4eb98fa6e264bf09efe12ee50f8f54e9f77b1"
         "e355f6c50544e23fb1433ddf73be84d879de7c0046dc4996d9e773f4bc9efe5738829adb26c81b37c93a1b270b20329d"
         "658675fc6ea534e0810a4432826bf58c941efb65d57a338bbd2e26640f89ffbc1a858efcb8550ee3a5e1998bd177e93a"
         "7363c344fe6b199ee5d02e82d522c4feba15452f80288a821a579116ec6dad2b3b310da903401aa62100ab5d1a36553e"
         "06203b33890cc9b832f79ef80560ccb9a39ce767967ed628c6ad573cb116dbefefd75499da96bd68a8a97b928a8bbc10"
         "3b6621fcde2beca1231d206be6cd9ec7aff6f6c94fcd7204ed3455c68c83f4a41da4af2b74ef5c53f1d8ac70bdcb7ed1"
         "85ce81bd84359d44254d95629e9855a94a7c1958d1f8ada5d0532ed8a5aa3fb2d17ba70eb6248e594e1a2297acbbb39d"
         "502f1a8c6eb6f1ce22b3de1a1f40cc24554119a831a9aad6079cad88425de6bde1a9187ebb6092cf67bf2b13fd65f270"
         "88d78b7e883c8759d2c4f5c65adb7553878ad575f9fad878e80a0c9ba63bcbcc2732e69485bbc9c90bfbd62481d9089b"
         "eccf80cfe2df16a2cf65bd92dd597b0707e0917af48bbb75fed413d238f5555a7a569d80c3414a8d0859dc65a46128ba"
         "b27af87a71314f318c782b23ebfe808b82b0ce26401d2e22f04d83d1255dc51addd3b75a2b1ae0784504df543af8969b"
         "e3ea7082ff7fc9888c144da2af58429ec96031dbcad3dad9af0dcbaaaf268cb8fcffead94f3c7ca495e056a9b47acdb7"
         "51fb73e666c6c655ade8297297d07ad1ba5e43f1bca32301651339e22904cc8c42f58c30c04aafdb038dda0847dd988d"
         "cda6f3bfd15c4b4c4525004aa06eeff8ca61783aacec57fb3d1f92b0fe2fd1a85f6724517b65e614ad6808d6f6ee34df"
         "f7310fdc82aebfd904b01e1dc54b2927094b2db68d6f903b68401adebf5a7e08d78ff4ef5d63653a65040cf9bfd4aca7"
         "984a74d37145986780fc0b16ac451649de6188a7dbdf191f64b5fc5e2ab47b57f7f7276cd419c17a3ca8e1b939ae49e4"
         "88acba6b965610b5480109c8b17b80e1b7b750dfc7598d5d5011fd2dcc5600a32ef5b52a1ecc820e308aa342721aac09"
         "43bf6686b64b2579376504ccc493d97e6aed3fb0f9cd71a43dd497f01f17c0e2cb3797aa2a2f256656168e6c496afc5f"
         "b93246f6b1116398a346f1a641f3b041e989f7914f90cc2c7fff357876e506b50d334ba77c225bc307ba537152f3f161"
         "0e4eafe595f6d9d90d11faa933a15ef1369546868a7f3a45a96768d40fd9d03412c091c6315cf4fde7cb68606937380d"
         "b2eaaa707b4c4185c32eddcdd306705e4dc1ffc872eeee475a64dfac86aba41c0618983f8741c5ef68d3a101e8a3b8ca"
         "c60c905c15fc910840b94c00a0b9d0";
}

// Order matters to the callers: entry 0 signs the empty message and entry 1 a single byte, and
// both are picked by index below. The list is built anew on each call, while the const char*
// fields point to literals and outlive it.
std::vector<Ed25519Vector> rfc8032_vectors() {
  return {
      {"TEST 1", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2"
       "4655141438e7a100b"},
      {"TEST 2", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302ae"
       "eb00d291612bb0c00"},
      {"TEST 3", "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
       "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28"
       "dc027beceea1ec40a"},
      {"TEST 1024", "278117fc144c72340f67d0f2316e8386ceffbf2b2428c9c51fef7c597f1d426e", test_1024_message_hex(),
       "0aab4c900501b3e24d7cdf4663326a3a87df5e4843b2cbdb67cbf6e460fec350aa5371b1508f9f4528ecea23c436d94b5e8fcd4f681e30a"
       "6ac00a9704a188a03"},
      {"TEST SHA(abc)", "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf", sha512_abc_hex(),
       "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e0303dca179c138ac17"
       "ad9bef1177331a704"},
  };
}

// The spans state sizes of 32 and 64 without looking at the vectors, so a caller must pass a key
// and a signature at least that long, or the check reads past their end.
bool verify_hex(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& message,
                const std::vector<std::uint8_t>& signature) {
  return verify_ed25519(std::span<const std::uint8_t, 32>(key.data(), 32), message,
                        std::span<const std::uint8_t, 64>(signature.data(), 64));
}

TEST(Ed25519, Rfc8032VectorsVerify) {
  for (const auto& v : rfc8032_vectors()) {
    auto key = from_hex(v.public_key);
    auto message = from_hex(v.message_hex);
    auto signature = from_hex(v.signature);
    // These two stop the test before a span is built over a vector that is too short.
    ASSERT_EQ(key.size(), 32u);
    ASSERT_EQ(signature.size(), 64u);
    EXPECT_TRUE(is_ed25519_public_key(std::span<const std::uint8_t, 32>(key.data(), 32))) << v.name;
    EXPECT_TRUE(verify_hex(key, message, signature)) << v.name;
  }
  EXPECT_EQ(from_hex(test_1024_message_hex()).size(), 1023u);
}

TEST(Ed25519, TamperedMessageSignatureOrKeyIsRefused) {
  for (const auto& v : rfc8032_vectors()) {
    auto key = from_hex(v.public_key);
    auto message = from_hex(v.message_hex);
    auto signature = from_hex(v.signature);

    auto longer = message;
    longer.push_back('\n');  // one byte appended, even a line feed
    EXPECT_FALSE(verify_hex(key, longer, signature)) << v.name;
    // The first vector signs an empty message, which has no byte to flip.
    if (!message.empty()) {
      auto flipped = message;
      // Flips the lowest bit of the middle byte: the one-byte message 72 becomes 73, and af82
      // becomes af83.
      flipped[flipped.size() / 2] ^= 0x01;
      EXPECT_FALSE(verify_hex(key, flipped, signature)) << v.name;
    }
    // Bytes 0 and 31 are the ends of the first half, the encoded point R, and bytes 32 and 63 the
    // ends of the scalar S. The flipped bit in byte 63 stands for 2^254, which pushes S beyond the
    // group order.
    for (std::size_t at : {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{63}}) {
      auto bad = signature;
      bad[at] ^= 0x40;
      EXPECT_FALSE(verify_hex(key, message, bad)) << v.name << " byte " << at;
    }
    // The std::string makes this a comparison of text; two const char* would be compared by
    // address. The first vector gets the second one's key and the others get the first one's, so
    // the key is always a valid point that belongs to another signature.
    auto other_key = from_hex(rfc8032_vectors()[0].public_key == std::string(v.public_key)
                                  ? rfc8032_vectors()[1].public_key
                                  : rfc8032_vectors()[0].public_key);
    EXPECT_FALSE(verify_hex(other_key, message, signature)) << v.name;
  }
}

TEST(Ed25519, NonCanonicalScalarIsRefused) {
  // S + l has the same value modulo the group order but is not the canonical encoding.
  auto v = rfc8032_vectors()[1];
  auto signature = from_hex(v.signature);
  // The group order l in little-endian bytes, like S itself, so both can be added from index 0
  // upwards.
  const auto order = from_hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    // Adds l to S in place, byte by byte. The first byte gives 08 + ed = f5 with no carry; the
    // second gives 5a + d3 = 12d, which stores 2d and carries 1 into the third.
    unsigned sum = signature[32 + i] + order[i] + carry;
    signature[32 + i] = static_cast<std::uint8_t>(sum);
    carry = sum >> 8;
  }
  // A carry out of the last byte would mean that 2^256 was lost and the bytes no longer stand for
  // S + l, so the refusal below would prove nothing.
  ASSERT_EQ(carry, 0u);
  EXPECT_FALSE(verify_hex(from_hex(v.public_key), from_hex(v.message_hex), signature));
}

TEST(Ed25519, KeysThatAreNotCurvePointsAreRefused) {
  struct Case {
    const char* why;
    std::string key_hex;
    bool decodes;
  };
  // Keys are little-endian: the first byte is the lowest part of y, and the top bit of the last
  // byte is the sign of x. Ending in "80" therefore sets the sign alone, while "7f" leaves it
  // clear and fills y with ones, above the prime 2^255 - 19.
  const Case cases[] = {
      {"y = 2 has no x on the curve", "02" + std::string(62, '0'), false},
      {"y = 1 with the sign bit set: x = 0 cannot be negative", "01" + std::string(60, '0') + "80", false},
      {"y = 2^255 - 1 is not below the field prime", std::string(62, 'f') + "7f", false},
      {"the identity point (y = 1) decodes though it has small order", "01" + std::string(62, '0'), true},
  };
  auto v = rfc8032_vectors()[0];
  for (const auto& c : cases) {
    auto key = from_hex(c.key_hex);
    ASSERT_EQ(key.size(), 32u) << c.why;
    // Decoding and verifying are separate questions: the identity point passes the first check,
    // yet the signature of the first vector must not verify under it.
    EXPECT_EQ(is_ed25519_public_key(std::span<const std::uint8_t, 32>(key.data(), 32)), c.decodes) << c.why;
    EXPECT_FALSE(verify_hex(key, from_hex(v.message_hex), from_hex(v.signature))) << c.why;
  }
}

// --- Random bytes ---

TEST(Random, SystemSourceFillsDistinctBuffers) {
  auto first = random_bytes(32);
  auto second = random_bytes(32);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(first->size(), 32u);
  EXPECT_NE(*first, *second);  // equal 256-bit draws would mean the source is broken
  // Asking for no bytes succeeds with an empty buffer; an empty optional is kept for failure.
  EXPECT_EQ(random_bytes(0).value().size(), 0u);
}

TEST(Random, FailingSourceIsReportedNotPadded) {
  // The destructor runs however the test ends, so the tests that follow do not inherit the
  // replaced source. It is declared before the first replacement for that reason.
  struct Restore {
    ~Restore() { set_random_source_for_testing(nullptr); }
  } restore;
  set_random_source_for_testing([](std::span<std::uint8_t>) { return false; });
  // A failed draw has to give no value at all, since a buffer of the right size with unfilled
  // bytes could be taken for random data.
  EXPECT_FALSE(random_bytes(16).has_value());
  std::vector<std::uint8_t> buffer(4);
  EXPECT_FALSE(fill_random(buffer));

  set_random_source_for_testing([](std::span<std::uint8_t> out) {
    for (auto& byte : out) byte = 0xab;
    return true;
  });
  // The bytes must come out just as the source wrote them, and in the number asked for.
  EXPECT_EQ(random_bytes(3), (std::vector<std::uint8_t>{0xab, 0xab, 0xab}));
}

}  // namespace
}  // namespace qv::crypto
