/*
 * Writes packs of named files as tar.gz archives, reads them back and verifies them against the
 * SHA-256 manifest that the writer adds as the last member. Reading and verifying are separate
 * steps, so a test can alter the members in memory between them and see what the verifier notices.
 * Refusals are tested at the writer, with the message that names the file at fault, and a refused
 * write must leave an earlier pack as it was.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "runner/EvidencePack.h"

namespace {

TEST(EvidencePackTest, ManifestVerifiesAndCatchesAnEditedFile) {
    TempDir dir;
    // The explicit length keeps the NUL inside the second file, and the third has no bytes at all;
    // both must survive the archive.
    const std::vector<EvidenceFile> files = {
        {"scenario.yaml", "steps: []\n"}, {"log/day.log", std::string("a\0b", 3)}, {"empty", ""}};
    std::string error;
    ASSERT_TRUE(WriteEvidencePack("pack.tar.gz", files, &error)) << error;

    std::vector<EvidenceFile> read;
    ASSERT_TRUE(ReadEvidencePack("pack.tar.gz", read, &error)) << error;
    // The three files come back in the order given, followed by the manifest, which lists them but
    // not itself.
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[1].bytes, files[1].bytes);
    EXPECT_EQ(read[3].name, "MANIFEST.sha256");
    EXPECT_EQ(read[3].bytes, ManifestText(files));
    EXPECT_TRUE(VerifyEvidencePack(read, &error)) << error;

    read[0].bytes += "edited";
    EXPECT_FALSE(VerifyEvidencePack(read, &error));
    EXPECT_EQ(error, "hash differs: scenario.yaml");
    // With the edited member gone, the manifest names a file that the pack lacks, and that must
    // fail too.
    read.erase(read.begin());
    EXPECT_FALSE(VerifyEvidencePack(read, &error));
    // The published digests of the empty text and "abc" pin the hash itself; a round trip alone
    // would not notice a hash that is wrong the same way on both sides.
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A pack named, and holding names, in letters of several scripts: both go in as UTF-8 bytes
// and come back the same.
TEST(EvidencePackTest, NamesBeyondAsciiSurviveInThePackAndAsItsFileName) {
    TempDir dir;
    // A hex escape runs on over any hex digits after it, so each one here is followed by a
    // character that is not one.
    const std::string pack = "pack \xCE\xA9 \xD0\x96.tar.gz";
    const std::vector<EvidenceFile> files = {{"scenarios/sale \xCE\xA9.yaml", "steps: []\n"},
                                             {"status/sale \xCE\xA9/lane-1.tsv", ""}};
    std::string error;
    ASSERT_TRUE(WriteEvidencePack(pack, files, &error)) << error;
    std::vector<EvidenceFile> read;
    ASSERT_TRUE(ReadEvidencePack(pack, read, &error)) << error;
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].name, files[0].name);
    EXPECT_EQ(read[1].name, files[1].name);
    EXPECT_TRUE(VerifyEvidencePack(read, &error)) << error;
}

TEST(EvidencePackTest, RefusesCardNumbersAndOddNamesAndKeepsThePreviousPack) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteEvidencePack("pack.tar.gz", {{"a", "first"}}, &error));
    const std::string before = dir.Read("pack.tar.gz");

    // One bad file refuses the whole pack, though the file before it is fine. Offset 4 counts from
    // zero and skips "PAN "; digits in groups of four are found as well.
    EXPECT_FALSE(WriteEvidencePack("pack.tar.gz",
                                   {{"a", "ok"}, {"receipt.log", "PAN 4111111111111111"}}, &error));
    EXPECT_EQ(error, "refused receipt.log: a full card number at offset 4");
    EXPECT_FALSE(
        WriteEvidencePack("pack.tar.gz", {{"day.log", "PAN 4111 1111 1111 1111"}}, &error));
    EXPECT_EQ(error, "refused day.log: a full card number at offset 4");
    // These would climb out of the folder, start at the root, leave a path part empty, break a
    // manifest line or take the manifest's own name.
    for (const char* name : {"../up", "/abs", "a//b", "line\nbreak", "MANIFEST.sha256"}) {
        EXPECT_FALSE(WriteEvidencePack("pack.tar.gz", {{name, "x"}}, &error)) << name;
    }
    EXPECT_FALSE(WriteEvidencePack("no-such-dir/pack.tar.gz", {{"a", "x"}}, &error));
    EXPECT_EQ(dir.Read("pack.tar.gz"), before);
}

// One member per path: scenario files of one name get stems of their own, a pack with two
// members of one name (letter case aside) is not written, and one read back does not verify.
TEST(EvidencePackTest, OneMemberPerPath) {
    // A taken stem gets the first free number, letter case aside: Sale becomes Sale-3 because
    // sale-2 is taken, sale-2 itself becomes sale-2-2, and the last sale skips 2 and 3 to become
    // sale-4.
    EXPECT_EQ(EvidenceStems({"a/sale.yaml", "b/sale.yaml", "Sale.yml", "sale-2.yaml", "void.yaml",
                             "c/sale.yaml"}),
              (std::vector<std::string>{"sale", "sale-2", "Sale-3", "sale-2-2", "void", "sale-4"}));

    TempDir dir;
    std::string error;
    EXPECT_FALSE(WriteEvidencePack("pack.tar.gz", {{"status/sale.tsv", "a"}, {"status/Sale.tsv", "b"}},
                                   &error));
    EXPECT_EQ(error, "refused file name \"status/Sale.tsv\": another file has it");
    EXPECT_FALSE(WriteEvidencePack("pack.tar.gz", {{"manifest.SHA256", "x"}}, &error));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "pack.tar.gz"));

    const std::vector<EvidenceFile> files = {{"a", "1"}};
    std::vector<EvidenceFile> twice = {{"a", "1"}, {"MANIFEST.sha256", ManifestText(files)}};
    EXPECT_TRUE(VerifyEvidencePack(twice, &error)) << error;
    // The manifest still matches the second "a", so a verifier content with one matching member
    // would miss the added one.
    twice.insert(twice.begin(), {"a", "other"});
    EXPECT_FALSE(VerifyEvidencePack(twice, &error));
    EXPECT_EQ(error, "two members named a");
}

}  // namespace
