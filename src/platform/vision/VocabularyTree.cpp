/*
 * Turns binary descriptors into word numbers by training a tree of cluster centres and then
 * walking down it. Train hands row indices to Split, which asks Seed for starting centres and
 * Cluster for the grouping, then recurses into the groups until they become leaves. Nodes refer to
 * their children by index, so m_Nodes may grow during the recursion. Row reads m_Training, which
 * is set only while Train runs; Word needs just the finished nodes.
 */
#include "platform/vision/VocabularyTree.h"

#include "platform/vision/BinaryMatcher.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

namespace Platform::Vision {

namespace {

// Centre of a cluster: each bit set where most members have it set.
template <class Centre> Centre MajorityBits(const std::vector<const std::uint8_t*>& rows) {
    // One counter per bit. The comparison below is strict, so a tie clears the bit: set in 2 of 3
    // rows gives 4 > 3 and the bit is set, set in 2 of 4 gives 4 > 4 and it stays clear.
    std::array<int, VocabularyTree::kDescriptorBytes * 8> counts{};
    for (const std::uint8_t* row : rows)
        for (int byte = 0; byte < VocabularyTree::kDescriptorBytes; ++byte)
            for (int bit = 0; bit < 8; ++bit)
                counts[static_cast<std::size_t>(byte * 8 + bit)] += (row[byte] >> bit) & 1;
    Centre centre{};
    const int half = static_cast<int>(rows.size());
    for (int byte = 0; byte < VocabularyTree::kDescriptorBytes; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            if (2 * counts[static_cast<std::size_t>(byte * 8 + bit)] > half)
                centre[static_cast<std::size_t>(byte)] |= static_cast<std::uint8_t>(1u << bit);
    return centre;
}

// A small generator of its own so that training is deterministic and touches
// no shared state.
std::uint32_t Next(std::uint32_t& state) {
    // Xorshift would stay at zero forever once its state is zero, which is why Train replaces a
    // zero seed.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

const std::uint8_t* VocabularyTree::Row(int index) const {
    return m_Training.ptr<std::uint8_t>(index);
}

void VocabularyTree::Train(const cv::Mat& descriptors, const Options& options, std::uint32_t seed) {
    CV_Assert(descriptors.type() == CV_8UC1 && descriptors.cols == kDescriptorBytes);
    m_Options = options;
    // A split needs at least two children, and Cluster needs at least one round to assign its
    // members. Depth is taken as given: zero or less makes the root the only leaf.
    m_Options.branching = std::max(2, options.branching);
    m_Options.iterations = std::max(1, options.iterations);
    m_Nodes.clear();
    m_Words = 0;
    // Shares the caller's matrix data instead of copying it, so the rows must not change until the
    // release below.
    m_Training = descriptors;
    m_Nodes.emplace_back();
    std::vector<int> all(static_cast<std::size_t>(descriptors.rows));
    for (int i = 0; i < descriptors.rows; ++i)
        all[static_cast<std::size_t>(i)] = i;
    std::uint32_t state = seed == 0 ? 0x9E3779B9u : seed;
    Split(0, std::move(all), 0, state);
    m_Training.release();
}

void VocabularyTree::Split(int node, std::vector<int> members, int level, std::uint32_t& state) {
    const int count = static_cast<int>(members.size());
    // Too few members to fill the branches also ends the descent. Training on no rows therefore
    // gives a single root leaf with word 0.
    if (level >= m_Options.depth || count <= m_Options.branching) {
        m_Nodes[static_cast<std::size_t>(node)].word = m_Words++;
        return;
    }
    std::vector<Centre> centres = Seed(members, m_Options.branching, state);
    std::vector<std::vector<int>> clusters = Cluster(members, centres);
    // The clusters hold the same indices, so this list is freed before the recursion goes deeper.
    members.clear();
    members.shrink_to_fit();
    // Children are stored side by side; empty clusters get none.
    const int first = static_cast<int>(m_Nodes.size());
    std::vector<int> kept;
    for (std::size_t c = 0; c < clusters.size(); ++c)
        if (!clusters[c].empty())
            kept.push_back(static_cast<int>(c));
    if (kept.size() < 2) { // all members alike: no split tells them apart
        m_Nodes[static_cast<std::size_t>(node)].word = m_Words++;
        return;
    }
    // The siblings are appended together before the recursion, because deeper calls append nodes
    // of their own and would break the consecutive run that Word scans. Nodes are reached by index
    // since push_back can move the array.
    m_Nodes[static_cast<std::size_t>(node)].firstChild = first;
    m_Nodes[static_cast<std::size_t>(node)].children = static_cast<int>(kept.size());
    for (int c : kept) {
        Node child;
        child.centre = centres[static_cast<std::size_t>(c)];
        m_Nodes.push_back(child);
    }
    for (std::size_t k = 0; k < kept.size(); ++k)
        Split(first + static_cast<int>(k), std::move(clusters[static_cast<std::size_t>(kept[k])]),
              level + 1, state);
}

// k-means++ seeding: each further centre drawn with odds by its squared
// distance to the nearest centre so far.
std::vector<VocabularyTree::Centre> VocabularyTree::Seed(const std::vector<int>& members, int count,
                                                         std::uint32_t& state) const {
    std::vector<Centre> centres;
    const auto pick = [&](int member) {
        Centre centre{};
        std::memcpy(centre.data(), Row(member), kDescriptorBytes);
        centres.push_back(centre);
    };
    pick(members[Next(state) % members.size()]);
    std::vector<double> nearest(members.size(), std::numeric_limits<double>::max());
    while (static_cast<int>(centres.size()) < count) {
        double total = 0;
        for (std::size_t i = 0; i < members.size(); ++i) {
            const double d = BinaryMatcher::Distance(Row(members[i]), centres.back().data());
            nearest[i] = std::min(nearest[i], d * d);
            total += nearest[i];
        }
        // The members all coincide with a centre by now, so fewer than count centres are returned.
        if (total <= 0)
            break;
        // With squared distances 0, 4 and 16 the total is 20; a draw of one half gives 10, which
        // drops to 10, then 6, and the loop ends on the last member. That bound also catches a
        // remainder left by rounding.
        double target = total * (Next(state) / 4294967296.0);
        std::size_t chosen = 0;
        for (; chosen + 1 < members.size(); ++chosen) {
            target -= nearest[chosen];
            if (target <= 0)
                break;
        }
        pick(members[chosen]);
    }
    return centres;
}

std::vector<std::vector<int>> VocabularyTree::Cluster(const std::vector<int>& members,
                                                      std::vector<Centre>& centres) const {
    const std::size_t k = centres.size();
    std::vector<int> assigned(members.size(), -1);
    for (int round = 0; round < m_Options.iterations; ++round) {
        bool changed = false;
        for (std::size_t i = 0; i < members.size(); ++i) {
            int best = 0;
            int bestDistance = std::numeric_limits<int>::max();
            for (std::size_t c = 0; c < k; ++c) {
                const int d = BinaryMatcher::Distance(Row(members[i]), centres[c].data());
                // Strictly less, so a tie goes to the lower index and training stays repeatable.
                if (d < bestDistance) {
                    bestDistance = d;
                    best = static_cast<int>(c);
                }
            }
            changed |= assigned[i] != best;
            assigned[i] = best;
        }
        if (!changed && round > 0)
            break;
        std::vector<std::vector<const std::uint8_t*>> rows(k);
        for (std::size_t i = 0; i < members.size(); ++i)
            rows[static_cast<std::size_t>(assigned[i])].push_back(Row(members[i]));
        for (std::size_t c = 0; c < k; ++c)
            if (!rows[c].empty()) // an empty cluster keeps its centre
                centres[c] = MajorityBits<Centre>(rows[c]);
    }
    std::vector<std::vector<int>> clusters(k);
    for (std::size_t i = 0; i < members.size(); ++i)
        clusters[static_cast<std::size_t>(assigned[i])].push_back(members[i]);
    return clusters;
}

int VocabularyTree::Word(const std::uint8_t* descriptor) const {
    if (m_Nodes.empty())
        return -1;
    // The descent is greedy: it compares only the children of the node chosen so far, so the leaf
    // reached need not have the nearest centre of the whole tree.
    int node = 0;
    while (m_Nodes[static_cast<std::size_t>(node)].children > 0) {
        const Node& parent = m_Nodes[static_cast<std::size_t>(node)];
        int best = parent.firstChild;
        int bestDistance = std::numeric_limits<int>::max();
        for (int c = parent.firstChild; c < parent.firstChild + parent.children; ++c) {
            const int d = BinaryMatcher::Distance(
                descriptor, m_Nodes[static_cast<std::size_t>(c)].centre.data());
            if (d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
        node = best;
    }
    return m_Nodes[static_cast<std::size_t>(node)].word;
}

} // namespace Platform::Vision
