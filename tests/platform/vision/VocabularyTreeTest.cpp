/*
 * Checks the two parts of a word-based marker search on small made-up data: VocabularyTree, which
 * gives a binary descriptor a word number, and InvertedIndex, which ranks markers by the words
 * they share with a query. The tree is trained on clusters of near-identical rows, whose grouping
 * is known from the row number; the index gets short word lists written by hand.
 */
#include "platform/vision/VocabularyTree.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "platform/vision/InvertedIndex.h"

using Platform::Vision::InvertedIndex;
using Platform::Vision::VocabularyTree;

namespace {

// `copies` rows near each of `prototypes` random descriptors (a few bits
// flipped): rows of one prototype are near, rows of two are ~128 bits apart.
cv::Mat Clustered(int prototypes, int copies, cv::RNG& rng) {
    cv::Mat centres(prototypes, VocabularyTree::kDescriptorBytes, CV_8UC1);
    rng.fill(centres, cv::RNG::UNIFORM, 0, 256);
    cv::Mat rows(prototypes * copies, VocabularyTree::kDescriptorBytes, CV_8UC1);
    for (int p = 0; p < prototypes; ++p)
        for (int c = 0; c < copies; ++c) {
            // The rows of prototype p are stored together, so r / copies gives back the group of
            // row r. `row` is only a header, and copyTo writes through it into `rows`.
            cv::Mat row = rows.row(p * copies + c);
            centres.row(p).copyTo(row);
            for (int flip = 0; flip < 6; ++flip) {
                // The 256 bit positions need descriptors of 32 bytes. The same bit can be drawn
                // twice and flipped back, so a row differs from its centre in at most six bits.
                const int bit = rng.uniform(0, 256);
                row.at<std::uint8_t>(bit / 8) ^= static_cast<std::uint8_t>(1u << (bit % 8));
            }
        }
    return rows;
}

} // namespace

TEST(VocabularyTreeTest, NeverGivesTwoDistantGroupsOneWord) {
    cv::RNG rng(7);
    const int prototypes = 40;
    const int copies = 30;
    const cv::Mat rows = Clustered(prototypes, copies, rng);
    VocabularyTree tree;
    // Before training there are no words, and -1 says so.
    EXPECT_EQ(tree.Word(rows.ptr<std::uint8_t>(0)), -1);
    tree.Train(rows, {10, 3, 8}, 1);
    EXPECT_LE(tree.Words(), 1000);
    std::map<int, std::set<int>> groupsOfWord;
    for (int r = 0; r < rows.rows; ++r)
        groupsOfWord[tree.Word(rows.ptr<std::uint8_t>(r))].insert(r / copies);
    // One group may spread over several words, but no word may hold two groups. So 40 groups need
    // at least 40 words, which the last check asks for.
    for (const auto& [word, groups] : groupsOfWord)
        EXPECT_EQ(groups.size(), 1u) << "word " << word;
    EXPECT_GE(static_cast<int>(groupsOfWord.size()), prototypes);
}

TEST(VocabularyTreeTest, TrainsTheSameTreeFromTheSameData) {
    cv::RNG rng(3);
    const cv::Mat rows = Clustered(20, 20, rng);
    VocabularyTree first;
    VocabularyTree second;
    first.Train(rows, {}, 5);
    second.Train(rows, {}, 5);
    // Fatal when the trees differ in size, as comparing them row by row would then say little.
    ASSERT_EQ(first.Nodes(), second.Nodes());
    for (int r = 0; r < rows.rows; ++r)
        EXPECT_EQ(first.Word(rows.ptr<std::uint8_t>(r)), second.Word(rows.ptr<std::uint8_t>(r)));
}

TEST(InvertedIndexTest, RanksTheMarkerSharingTheRarestWordsFirst) {
    InvertedIndex index;
    // Word 0 is in every marker and tells nothing; 5 and 6 are marker 2's own.
    index.Build(8, {{0, 1, 1, 2}, {0, 2, 3, 4}, {0, 4, 5, 6}, {0, 1, 3}});
    // Marker 2 shares the words 4, 5 and 6 and marker 1 only 4, apart from the common 0, which
    // gives the order checked below.
    const auto ranked = index.Query({0, 0, 5, 6, 4}, 4);
    ASSERT_EQ(ranked.size(), 4u);
    EXPECT_EQ(ranked[0].marker, 2);
    EXPECT_EQ(ranked[1].marker, 1);
    EXPECT_GT(ranked[0].score, ranked[1].score);
    EXPECT_GT(ranked[1].score, ranked[2].score); // 0 and 3 share only the common word
    // Word 0 alone could bring in all four markers, so this shows that the limit cuts the list.
    EXPECT_EQ(index.Query({0, 5}, 1).size(), 1u);
    // The small excess over 1 leaves room for float rounding.
    EXPECT_LE(ranked[0].score, 1.0001f);
    // Word 7 is within the eight words but in no marker, while 99 and -1 are out of range; -1 is
    // also what an untrained tree returns.
    EXPECT_TRUE(index.Query({7, 99, -1}, 3).empty()); // unknown words match nothing
}
